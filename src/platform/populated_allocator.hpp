#pragma once
// An allocator for large arrays filled right after they are made: their
// memory comes from the system in one step, its pages already in place. A
// fresh array of megabytes otherwise faults in page by page, at a cost per
// page that exceeds filling it.
#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>

namespace arbolab {

template <typename T>
struct PopulatedAllocator {
    using value_type = T;
    static constexpr std::size_t LARGE = std::size_t{1} << 18;  // below this the heap's pages are reused anyway

    PopulatedAllocator() noexcept = default;
    template <typename U>
    PopulatedAllocator(const PopulatedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n * sizeof(T) < LARGE) return std::allocator<T>{}.allocate(n);
        void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < LARGE) std::allocator<T>{}.deallocate(p, n);
        else ::munmap(p, n * sizeof(T));
    }
    template <typename U>
    bool operator==(const PopulatedAllocator<U>&) const noexcept { return true; }
};

}  // namespace arbolab

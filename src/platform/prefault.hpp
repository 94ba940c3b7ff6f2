#pragma once
// Memory about to be filled is best put in place in one call: on these
// machines a page faulted in by its first write costs about twice as much.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace arbolab {

// The whole pages within [p, p + bytes), made present and writable. Only a
// hint: where the system cannot, the pages fault in as they are written.
inline void prefault(void* p, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t PAGE = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + PAGE - 1) & ~(PAGE - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(PAGE - 1);
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace arbolab

#include "platform/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/errors.hpp"

namespace arbolab {
namespace {

std::string reason() { return std::strerror(errno); }

std::FILE* asFile(void* p) { return static_cast<std::FILE*>(p); }

// Unique within the program too: a replaced file waiting for its removal
// keeps its staging name, which no later file may take.
std::string tempBeside(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    return path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

// One background thread, started on first use, that removes replaced files
// in order. It drains its queue before the program ends.
class DeferredRemovals {
public:
    static DeferredRemovals& instance() {
        static DeferredRemovals removals;
        return removals;
    }

    void add(std::string path) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(path));
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

    ~DeferredRemovals() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    DeferredRemovals() = default;

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, all removed
            std::string path = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            ::unlink(path.c_str());  // a file nobody else knows of: nothing to report
            lock.lock();
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> queue_;
    bool busy_ = false, stopping_ = false;
    std::thread thread_;
};

// Puts `from` in place of `to`. A regular file at `to` is exchanged with
// `from` atomically and then removed; anything else (no file, a directory, a
// file system without exchange) takes the plain rename and its errors.
bool replaceFile(const std::string& from, const std::string& to) {
    struct stat target {};
    if (::lstat(to.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        DeferredRemovals::instance().add(from);
        return true;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

enum class ReadResult { Ok, Missing, Directory, Failed };

// Whole file into `out` (open, fstat, read, close for a regular file);
// errno tells why on failure.
ReadResult readInto(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::Missing;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return dir ? ReadResult::Directory : ReadResult::Failed;
    }
    out.clear();
    // One read more than the size, to see the end (and files that grow).
    std::size_t capacity = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1;
    out.resize(capacity);
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) out.resize(out.size() * 2);
        const ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return ReadResult::Failed;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        // A regular file reads short only at its end: no further call needed
        // to see it (pipes and devices read on to the end).
        if (S_ISREG(st.st_mode) && have < out.size()) break;
    }
    ::close(fd);
    out.resize(have);
    return ReadResult::Ok;
}

}  // namespace

std::string readWholeFile(const std::string& path) {
    std::string content;
    switch (readInto(path, content)) {
        case ReadResult::Ok: return content;
        case ReadResult::Missing:
            throw InputOutputError("Cannot open file \"" + path + "\": " + reason());
        case ReadResult::Directory:
            throw InputOutputError("Cannot open file \"" + path + "\": it is a directory");
        case ReadResult::Failed: break;
    }
    throw InputOutputError("Cannot read file \"" + path + "\": " + reason());
}

bool readFileIfPresent(const std::string& path, std::string& content) {
    const ReadResult r = readInto(path, content);
    if (r == ReadResult::Failed) throw InputOutputError("Cannot read file \"" + path + "\": " + reason());
    return r == ReadResult::Ok;
}

bool createDirectories(const std::string& path) noexcept {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

void waitForDeferredRemovals() { DeferredRemovals::instance().waitIdle(); }

void writeFileAtomically(const std::string& path, std::string_view content) {
    StagedFile file(path);
    file.create(content);
    file.commit();
}

StagedFile::StagedFile(std::string path) : path_(std::move(path)), tempPath_(tempBeside(path_)) {}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() noexcept {
    if (file_) {
        std::fclose(asFile(file_));
        file_ = nullptr;
        std::remove(tempPath_.c_str());
    }
}

void StagedFile::create(std::string_view content) {
    discard();
    std::FILE* f = std::fopen(tempPath_.c_str(), "wb");
    if (!f) throw InputOutputError("Cannot create file \"" + path_ + "\": " + reason());
    file_ = f;
    writeAll(content);
}

void StagedFile::append(std::string_view content) {
    if (!file_) throw InputOutputError("Cannot append to file \"" + path_ + "\": it was not created");
    writeAll(content);
}

void StagedFile::writeAll(std::string_view content) {
    if (std::fwrite(content.data(), 1, content.size(), asFile(file_)) != content.size()) {
        std::string why = reason();
        discard();
        throw InputOutputError("Cannot write file \"" + path_ + "\": " + why);
    }
}

void StagedFile::commit() {
    if (!file_) throw InputOutputError("Cannot write file \"" + path_ + "\": it was not created");
    std::FILE* f = asFile(file_);
    file_ = nullptr;
    bool ok = std::fflush(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || !replaceFile(tempPath_, path_)) {
        std::string why = reason();
        std::remove(tempPath_.c_str());
        throw InputOutputError("Cannot write file \"" + path_ + "\": " + why);
    }
    tempPath_ = tempBeside(path_);  // the old one may hold the replaced file now
}

}  // namespace arbolab

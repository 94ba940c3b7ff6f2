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
#include <optional>
#include <thread>

#include "platform/errors.hpp"

namespace arbolab {
namespace {

std::string reason() { return std::strerror(errno); }

std::FILE* asFile(void* p) { return static_cast<std::FILE*>(p); }

// Hidden, beside the target (same directory, so the final rename or
// exchange cannot cross file systems), and unique within the program too: a
// replaced file waiting for removal or reuse keeps its staging name.
std::string tempBeside(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name) + ".part" + std::to_string(::getpid()) + "-" +
           std::to_string(serial++);
}

// A replaced file kept under its staging name for the next file written to
// the same target. Its identity is checked again before it is reused.
struct Spare {
    std::string target, path;
    dev_t device = 0;
    ino_t inode = 0;
};

// The files commits replaced. Removed ones go to one background thread,
// started on first use: freeing a file's blocks costs the file system more
// than writing new ones, and nobody needs to wait for it. Kept ones wait to
// be written over in place by the next run, which then needs no new blocks
// and no freeing at all; they are removed when the program ends.
class ReplacedFiles {
public:
    static ReplacedFiles& instance() {
        static ReplacedFiles files;
        return files;
    }

    void remove(std::string path) {
        {
            std::lock_guard lock(mutex_);
            queueLocked(std::move(path));
        }
        wake_.notify_one();
    }

    // One spare per target and a few targets at most: a session that moves
    // on to other years or sites does not keep its old files.
    void keep(Spare spare) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = kept_.begin(); it != kept_.end();)
                if (it->target == spare.target) {
                    queueLocked(std::move(it->path));
                    it = kept_.erase(it);
                } else {
                    ++it;
                }
            kept_.push_back(std::move(spare));
            if (kept_.size() > MAX_KEPT) {
                queueLocked(std::move(kept_.front().path));
                kept_.pop_front();
            }
        }
        wake_.notify_one();
    }

    std::optional<Spare> take(const std::string& target) {
        std::lock_guard lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->target == target) {
                Spare spare = std::move(*it);
                kept_.erase(it);
                return spare;
            }
        return std::nullopt;
    }

    void removeAll() {
        std::unique_lock lock(mutex_);
        releaseKeptLocked();
        wake_.notify_one();
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

    ~ReplacedFiles() {
        {
            std::lock_guard lock(mutex_);
            releaseKeptLocked();
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    static constexpr std::size_t MAX_KEPT = 8;

    ReplacedFiles() = default;

    void queueLocked(std::string path) {
        queue_.push_back(std::move(path));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }

    void releaseKeptLocked() {
        for (Spare& spare : kept_) queueLocked(std::move(spare.path));
        kept_.clear();
    }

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
    std::deque<Spare> kept_;
    bool busy_ = false, stopping_ = false;
    std::thread thread_;
};

// The kept file for `target`, opened for writing over from its start, or
// nullptr. Only a regular file that is still the one replaced and has no
// other name is reused: a link somebody made to an old result keeps it.
std::FILE* openSpare(const std::string& target, std::string& path) {
    std::optional<Spare> spare = ReplacedFiles::instance().take(target);
    if (!spare) return nullptr;
    const int fd = ::open(spare->path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    const bool same = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                      st.st_dev == spare->device && st.st_ino == spare->inode;
    std::FILE* f = same ? ::fdopen(fd, "wb") : nullptr;  // fdopen's "w" does not truncate
    if (!f) {
        if (fd >= 0) ::close(fd);
        ReplacedFiles::instance().remove(std::move(spare->path));
        return nullptr;
    }
    path = std::move(spare->path);
    return f;
}

// Puts `from` in place of `to`. A regular file at `to` is exchanged with
// `from` atomically and then removed or kept for reuse; anything else (no
// file, a directory, a file system without exchange) takes the plain rename
// and its errors.
bool replaceFile(const std::string& from, const std::string& to, Replaced replaced) {
    struct stat target {};
    if (::lstat(to.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        if (replaced == Replaced::KeepForReuse && target.st_nlink == 1)
            ReplacedFiles::instance().keep({to, from, target.st_dev, target.st_ino});
        else
            ReplacedFiles::instance().remove(from);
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

void removeReplacedFiles() { ReplacedFiles::instance().removeAll(); }

void writeFileAtomically(const std::string& path, std::string_view content, Replaced replaced) {
    StagedFile file(path, replaced);
    file.create(content);
    file.commit();
}

StagedFile::StagedFile(std::string path, Replaced replaced) : path_(std::move(path)), replaced_(replaced) {}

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
    std::FILE* f = replaced_ == Replaced::KeepForReuse ? openSpare(path_, tempPath_) : nullptr;
    reused_ = f != nullptr;
    if (!f) {
        tempPath_ = tempBeside(path_);
        f = std::fopen(tempPath_.c_str(), "wb");
    }
    if (!f) throw InputOutputError("Cannot create file \"" + path_ + "\": " + reason());
    file_ = f;
    written_ = 0;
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
    written_ += content.size();
}

void StagedFile::commit() {
    if (!file_) throw InputOutputError("Cannot write file \"" + path_ + "\": it was not created");
    std::FILE* f = asFile(file_);
    file_ = nullptr;
    bool ok = std::fflush(f) == 0;
    // A reused file may have been longer: its old tail goes.
    if (ok && reused_) ok = ::ftruncate(::fileno(f), static_cast<off_t>(written_)) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || !replaceFile(tempPath_, path_, replaced_)) {
        std::string why = reason();
        std::remove(tempPath_.c_str());
        throw InputOutputError("Cannot write file \"" + path_ + "\": " + why);
    }
}

}  // namespace arbolab

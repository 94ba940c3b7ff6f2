#include "platform/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/errors.hpp"
#include "platform/text_checks.hpp"

namespace arbolab {
namespace {

std::string reason() { return std::strerror(errno); }

// Hidden, beside the target (same directory, so the final rename cannot
// cross file systems), and unique within the program too.
std::string tempBeside(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name) + ".part" + std::to_string(::getpid()) + "-" +
           std::to_string(serial++);
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

enum class ReadResult { Ok, Missing, Directory, Failed, TooLarge };

// Whole file into `out` (open, fstat, read, close for a regular file);
// errno tells why on failure.
ReadResult readInto(const std::string& path, std::string& out, std::size_t limit = SIZE_MAX) {
    checkFileName(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::Missing;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return dir ? ReadResult::Directory : ReadResult::Failed;
    }
    out.clear();
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > limit) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    // One read more than the size, to see the end (and files that grow).
    std::size_t capacity = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1;
    out.resize(capacity);
    std::size_t have = 0;
    for (;;) {
        if (have > limit) {
            ::close(fd);
            return ReadResult::TooLarge;
        }
        if (have == out.size()) out.resize(std::min(out.size() * 2, limit == SIZE_MAX ? limit : limit + 2));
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
        case ReadResult::Failed:
        case ReadResult::TooLarge: break;
    }
    throw InputOutputError("Cannot read file \"" + path + "\": " + reason());
}

namespace {

[[noreturn]] void tooLarge(const std::string& path, const TextForm& form) {
    throw InputError("The file \"" + path + "\" is larger than " + form.name + " can be (" +
                     std::to_string(form.maxBytes >> 20) + " MB at most): is it the file meant?");
}

void checkedText(const std::string& path, std::string& content) {
    checkTextBytes(content, path);
    if (withoutByteOrderMark(content).size() != content.size()) content.erase(0, 3);
}

}  // namespace

std::string readTextFile(const std::string& path, const TextForm& form) {
    std::string content;
    switch (readInto(path, content, form.maxBytes)) {
        case ReadResult::Ok: checkedText(path, content); return content;
        case ReadResult::TooLarge: tooLarge(path, form);
        default: break;
    }
    return readWholeFile(path);  // its error, named as ever
}

bool readTextFileIfPresent(const std::string& path, std::string& content, const TextForm& form) {
    switch (readInto(path, content, form.maxBytes)) {
        case ReadResult::Ok: checkedText(path, content); return true;
        case ReadResult::TooLarge: tooLarge(path, form);
        case ReadResult::Failed: throw InputOutputError("Cannot read file \"" + path + "\": " + reason());
        default: return false;
    }
}

bool readFileIfPresent(const std::string& path, std::string& content) {
    const ReadResult r = readInto(path, content);
    if (r == ReadResult::Failed || r == ReadResult::TooLarge) throw InputOutputError("Cannot read file \"" + path + "\": " + reason());
    return r == ReadResult::Ok;
}

bool createDirectories(const std::string& path) noexcept {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

namespace {

// errno's sentence, as the system says it ("Read-only file system").
std::string causeOf(int error) { return std::error_code(error, std::generic_category()).message(); }

// The folder a probe can be made in: `folder` itself, or where it is missing
// the nearest folder above it that exists. Empty with `why` set when a file
// stands where a folder is needed.
std::string existingFolder(const std::filesystem::path& folder, std::string& why) {
    std::error_code ec;
    std::filesystem::path p = folder.empty() ? std::filesystem::path(".") : folder;
    for (;;) {
        const std::filesystem::file_status st = std::filesystem::status(p, ec);
        if (std::filesystem::is_directory(st)) return p.string();
        if (std::filesystem::exists(st)) {
            why = "\"" + p.string() + "\" is a file, not a folder";
            return {};
        }
        if (!p.has_parent_path() || p.parent_path() == p) return ".";  // a relative name: the working folder
        p = p.parent_path();
    }
}

}  // namespace

void checkWritableFolder(const std::string& folder) {
    std::error_code ec;
    const bool exists = std::filesystem::is_directory(folder, ec);
    const std::string head = (exists ? "Cannot write in folder \"" : "Cannot create folder \"") + folder + "\": ";
    std::string why;
    const std::filesystem::path normal = std::filesystem::path(folder).lexically_normal();
    const std::string probeIn = existingFolder(normal, why);
    if (probeIn.empty()) throw InputOutputError(head + why);
    static std::atomic<unsigned> count{0};
    const std::string probe = probeIn + "/.arbolab-probe-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        throw InputOutputError(head + (probeIn == normal.string() ? "" : "\"" + probeIn + "\": ") + causeOf(error));
    }
    ::close(fd);
    ::unlink(probe.c_str());
}

void checkWritableFile(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path path(file);
    if (std::filesystem::is_directory(path, ec)) throw InputOutputError("Cannot write the file \"" + file + "\": it is a folder");
    if (std::filesystem::exists(path, ec)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno != ENXIO) {  // ENXIO: a pipe without a reader yet
            const int error = errno;
            throw InputOutputError("Cannot write the file \"" + file + "\": " + causeOf(error));
        }
        if (fd >= 0) ::close(fd);
    }
    // Written beside itself and renamed: its folder must take a new file.
    try {
        checkWritableFolder(path.has_parent_path() ? path.parent_path().string() : std::string("."));
    } catch (const InputOutputError& e) {
        std::string why = e.what();
        why[0] = 'c';  // "cannot create folder ...", after the file's name
        throw InputOutputError("Cannot write the file \"" + file + "\": " + why);
    }
}

void writeFileAtomically(const std::string& path, std::string_view content) {
    StagedFile file(path);
    file.create(content);
    file.commit();
}

StagedFile::StagedFile(std::string path) : path_(std::move(path)) { checkFileName(path_); }

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() noexcept {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void StagedFile::create(std::string_view content) {
    discard();
    // An unnamed file in the target's folder: a process killed before the
    // commit leaves nothing behind. Where the file system has none, a
    // hidden named file, removed on every failure this process sees.
    tempPath_.clear();
    fd_ = ::open(directoryOf(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        tempPath_ = tempBeside(path_);
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd_ < 0) throw InputOutputError("Cannot create file \"" + path_ + "\": " + reason());
    writeAll(content);
}

void StagedFile::append(std::string_view content) {
    if (fd_ < 0) throw InputOutputError("Cannot append to file \"" + path_ + "\": it was not created");
    writeAll(content);
}

void StagedFile::writeAll(std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd_, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = n < 0 ? reason() : std::string("nothing was written");
            discard();
            throw InputOutputError("Cannot write file \"" + path_ + "\": " + why);
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
}

void StagedFile::commit() {
    if (fd_ < 0) throw InputOutputError("Cannot write file \"" + path_ + "\": it was not created");
    bool ok = true;
    if (tempPath_.empty()) {
        // The unnamed file gets a hidden name for the moment of the rename:
        // a name cannot be linked over an existing file.
        tempPath_ = tempBeside(path_);
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath_.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
             ::linkat(fd_, "", AT_FDCWD, tempPath_.c_str(), AT_EMPTY_PATH) == 0;
        if (!ok) tempPath_.clear();
    }
    // Over a regular file, the two names are exchanged and the old file
    // then removed: a plain rename over a file makes ext4 write the new
    // file's data out at once (its guard for programs that never sync),
    // which costs a run more than all its computing.
    struct stat target {};
    if (ok && ::lstat(path_.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
        ::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(tempPath_.c_str());  // the old file, under the staging name now
    } else {
        ok = ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0;
    }
    if (!ok) {
        std::string why = reason();
        discard();
        throw InputOutputError("Cannot write file \"" + path_ + "\": " + why);
    }
    tempPath_.clear();  // it is the file now
    ::close(fd_);
    fd_ = -1;
}

namespace {
constexpr const char* STAGING_PREFIX = ".arbolab-staging-";
}

StagedFolder::StagedFolder(std::string folder) : folder_(std::move(folder)) {
    static std::atomic<unsigned> serial{0};
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
        if (entry.path().filename().string().rfind(STAGING_PREFIX, 0) == 0) std::filesystem::remove_all(entry.path(), ec);
    staging_ = folder_ + "/" + STAGING_PREFIX + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    if (::mkdir(staging_.c_str(), 0777) != 0)
        throw InputOutputError("Cannot create folder \"" + staging_ + "\": " + reason());
}

StagedFolder::~StagedFolder() {
    if (staging_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(staging_, ec);
}

void StagedFolder::commit() {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(staging_, ec)) names.push_back(entry.path().filename().string());
    if (ec) throw InputOutputError("Cannot read folder \"" + staging_ + "\": " + ec.message());
    for (const std::string& name : names)
        if (std::rename((staging_ + "/" + name).c_str(), finalPath(name).c_str()) != 0)
            throw InputOutputError("Cannot write file \"" + finalPath(name) + "\": " + reason());
    ::rmdir(staging_.c_str());
    staging_.clear();
}

}  // namespace arbolab

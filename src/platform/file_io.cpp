#include "platform/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/errors.hpp"

namespace arbolab {
namespace {

std::string reason() { return std::strerror(errno); }

std::FILE* asFile(void* p) { return static_cast<std::FILE*>(p); }

std::string tempBeside(const std::string& path) {
    return path + ".part" + std::to_string(::getpid());
}

}  // namespace

namespace {

enum class ReadResult { Ok, Missing, Directory, Failed };

// Whole file into `out` with four system calls; errno tells why on failure.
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
    if (!ok || std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        std::string why = reason();
        std::remove(tempPath_.c_str());
        throw InputOutputError("Cannot write file \"" + path_ + "\": " + why);
    }
}

}  // namespace arbolab

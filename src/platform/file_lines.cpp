#include "platform/file_lines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.hpp"

namespace arbolab {

namespace {
constexpr std::size_t PIECE = std::size_t{1} << 16;
}

FileLines::FileLines(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw InputOutputError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        throw InputOutputError("Cannot open file \"" + path + "\": it is a directory");
    }
    size_ = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    capacity_ = PIECE;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

FileLines::~FileLines() { ::close(fd_); }

void FileLines::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        scanned_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {  // a line longer than the buffer
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
        std::memcpy(bigger.get(), buffer_.get(), end_);
        buffer_ = std::move(bigger);
        capacity_ *= 2;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw InputOutputError("Cannot read file \"" + path_ + "\": " + std::strerror(errno));
        if (n == 0) atEnd_ = true;
        end_ += static_cast<std::size_t>(n);
        return;
    }
}

std::optional<std::string_view> FileLines::next() {
    std::string_view line;
    for (;;) {
        char* const base = buffer_.get();
        if (const void* nl = std::memchr(base + scanned_, '\n', end_ - scanned_)) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            line = std::string_view(base + begin_, at - begin_);
            begin_ = scanned_ = at + 1;
            break;
        }
        scanned_ = end_;
        if (atEnd_) {
            if (begin_ == end_) return std::nullopt;
            line = std::string_view(base + begin_, end_ - begin_);
            begin_ = scanned_ = end_;
            break;
        }
        fill();
    }
    if (number_ == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return line;
}

}  // namespace arbolab

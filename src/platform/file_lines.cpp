#include "platform/file_lines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.hpp"
#include "platform/text_checks.hpp"

namespace arbolab {

namespace {
constexpr std::size_t PIECE = std::size_t{1} << 16;
}

FileLines::FileLines(const std::string& path) : path_(path) {
    checkFileName(path);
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

void FileLines::tooLong() const {
    if (number_ == 0)
        throw InputError("The file \"" + path_ + "\": its first line (a header) is longer than " +
                         std::to_string(MAX_HEADER_BYTES >> 10) + " KB: is it a text file of lines?");
    throw InputError("The file \"" + path_ + "\", line " + std::to_string(number_ + 1) + ", is longer than " +
                     std::to_string(MAX_LINE_BYTES >> 20) + " MB: is it a text file of lines?");
}

// Files that end their lines with CR alone (a spreadsheet's "CSV
// (Macintosh)") are told by their first line end, looked for once.
void FileLines::decideLineEnd() {
    for (;;) {
        const char* const base = buffer_.get();
        for (std::size_t k = begin_; k < end_; ++k) {
            if (base[k] == '\n') return;
            if (base[k] == '\r') {
                if (k + 1 < end_ || atEnd_) {
                    crOnly_ = k + 1 >= end_ || base[k + 1] != '\n';
                    return;
                }
                break;  // the byte after it is yet to be read
            }
        }
        if (atEnd_ || end_ - begin_ > MAX_HEADER_BYTES) return;
        fill();
    }
}

std::optional<std::string_view> FileLines::next() {
    if (number_ == 0 && !checked_) {
        checked_ = true;
        while (!atEnd_ && end_ < 4) fill();
        checkTextBytes(std::string_view(buffer_.get(), std::min<std::size_t>(end_, 4)), path_);
        decideLineEnd();
    }
    const char lineEnd = crOnly_ ? '\r' : '\n';
    const std::size_t limit = number_ == 0 ? MAX_HEADER_BYTES : MAX_LINE_BYTES;
    std::string_view line;
    for (;;) {
        char* const base = buffer_.get();
        if (const void* nl = std::memchr(base + scanned_, lineEnd, end_ - scanned_)) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            line = std::string_view(base + begin_, at - begin_);
            begin_ = scanned_ = at + 1;
            break;
        }
        scanned_ = end_;
        if (end_ - begin_ > limit + 1) tooLong();
        if (atEnd_) {
            if (begin_ == end_) return std::nullopt;
            line = std::string_view(base + begin_, end_ - begin_);
            begin_ = scanned_ = end_;
            break;
        }
        fill();
    }
    if (line.size() > limit + (crOnly_ ? 0 : 1)) tooLong();
    if (number_ == 0) line = withoutByteOrderMark(line);
    if (!crOnly_ && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (std::memchr(line.data(), '\0', line.size()))
        throw InputError("The file \"" + path_ + "\", line " + std::to_string(number_ + 1) +
                         ", holds a NUL byte: it is no text file (a binary or damaged file?)");
    ++number_;
    return line;
}

}  // namespace arbolab

#pragma once
// The lines of a file read in pieces of 64 KB: a station record of
// megabytes is parsed while its bytes are still in the processor's cache,
// and never held whole.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace arbolab {

// The same lines as LineReader gives for the whole text: line ends (LF, CR
// LF, or CR alone where the first line ends so) removed, a leading
// byte-order mark skipped. A line stays valid until the next call. Throws
// InputOutputError naming the file when it cannot be opened or read, and
// InputError naming it (and the line) for UTF-16, a NUL byte, a first line
// longer than MAX_HEADER_BYTES or another longer than MAX_LINE_BYTES: so
// much is never held.
class FileLines {
public:
    explicit FileLines(const std::string& path);
    ~FileLines();
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

    std::optional<std::string_view> next();
    int number() const noexcept { return number_; }
    // The file's size when opened, for estimates.
    std::size_t size() const noexcept { return size_; }

private:
    void fill();  // keeps the unread bytes, reads more behind them
    void decideLineEnd();
    [[noreturn]] void tooLong() const;

    std::string path_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0, capacity_ = 0, begin_ = 0, end_ = 0, scanned_ = 0;
    bool atEnd_ = false, checked_ = false, crOnly_ = false;
    int number_ = 0;
};

}  // namespace arbolab

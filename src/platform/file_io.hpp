#pragma once
// Whole-file reading and all-or-nothing writing. Files are bytes: no locale,
// no newline translation.
#include <string>
#include <string_view>

namespace arbolab {

// The whole content of a regular file; InputOutputError naming the file when
// it is missing, a directory or unreadable.
std::string readWholeFile(const std::string& path);

// The whole content of a regular file into `content` (its memory reused);
// false when the file cannot be opened or is a directory, InputOutputError
// when it opens but cannot be read.
bool readFileIfPresent(const std::string& path, std::string& content);

// Writes `content` beside `path` and renames it over `path` once complete, so
// a reader never sees a half-written file, and one that holds the old file
// open keeps reading the old bytes. InputOutputError naming `path`.
void writeFileAtomically(const std::string& path, std::string_view content);

// Creates a directory with its missing parents; false when it cannot.
bool createDirectories(const std::string& path) noexcept;

// Whether a folder, or a file, can be written where it is named, found
// before any work by trying: a probe file made and removed in the folder, or
// in the nearest folder that exists where the folder is still to be made (no
// folder is made), and an existing file opened for writing without
// changing it. InputOutputError with the real cause ("Read-only file
// system", "Permission denied", "... is a file, not a folder").
void checkWritableFolder(const std::string& folder);
void checkWritableFile(const std::string& file);

// A file that is written in pieces and appears under its name only when
// committed; dropped (the old file left as it was) if never committed.
class StagedFile {
public:
    explicit StagedFile(std::string path);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    void create(std::string_view content);  // starts the file anew
    void append(std::string_view content);  // fails when not created
    // Puts it in place under its name in one step.
    void commit();

private:
    std::string path_;
    std::string tempPath_;  // empty while the file has no name
    int fd_ = -1;
    void writeAll(std::string_view content);
    void discard() noexcept;
};

}  // namespace arbolab

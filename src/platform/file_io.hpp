#pragma once
// Whole-file reading and all-or-nothing writing. Files are bytes: no locale,
// no newline translation.
#include <string>
#include <string_view>
#include <vector>

namespace arbolab {

// The whole content of a regular file; InputOutputError naming the file when
// it is missing, a directory or unreadable.
std::string readWholeFile(const std::string& path);

// The whole content of a regular file into `content` (its memory reused);
// false when the file cannot be opened or is a directory, InputOutputError
// when it opens but cannot be read.
bool readFileIfPresent(const std::string& path, std::string& content);

// The kind of text an input file holds and the most bytes it can have; a
// larger file (or a device that never ends) is refused before it fills the
// memory.
struct TextForm {
    const char* name;  // "a parameter file", as a message names it
    std::size_t maxBytes;
};
inline constexpr TextForm PARAMETER_TEXT{"a parameter file", std::size_t{4} << 20};
inline constexpr TextForm CLIMATE_YEAR_TEXT{"a per-year climate file", std::size_t{4} << 20};
inline constexpr TextForm CHRONOLOGY_TEXT{"a chronology file", std::size_t{64} << 20};
inline constexpr TextForm SITE_LIST_TEXT{"a site list", std::size_t{16} << 20};
inline constexpr TextForm METADATA_TEXT{"an ITRDB metadata file", std::size_t{16} << 20};

// An input text: at most form.maxBytes, no UTF-16, no NUL byte (each an
// InputError naming the file, and the line of the NUL), a UTF-8 byte-order
// mark removed; otherwise as readWholeFile.
std::string readTextFile(const std::string& path, const TextForm& form);
// As readFileIfPresent, with the checks of readTextFile.
bool readTextFileIfPresent(const std::string& path, std::string& content, const TextForm& form);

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

// Many files that appear together or not at all: written into a hidden
// folder inside `folder` (so nothing can fill the disk between the first
// file in place and the last), then each renamed into `folder` by commit().
// Dropped, with all it holds, if never committed. The caller holds the
// folder's OutputLock, so staging folders of earlier writers that died are
// theirs alone and removed on the way.
class StagedFolder {
public:
    explicit StagedFolder(std::string folder);
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // Where to write the files, under the names they will have.
    const std::string& path() const noexcept { return staging_; }
    // The path `name` will have once committed.
    std::string finalPath(const std::string& name) const { return folder_ + "/" + name; }
    // Puts every file in place; InputOutputError naming the one that fails.
    void commit();

private:
    std::string folder_, staging_;
};

}  // namespace arbolab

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

// What becomes of the file a commit replaces. Remove: it goes at once, on a
// background thread. KeepForReuse: for files rewritten run after run (the
// results), it is kept hidden beside the target and the next file for the
// same target is written over it in place, which costs the file system a
// fraction of new blocks; it is removed when the program ends.
enum class Replaced { Remove, KeepForReuse };

// Writes `content` beside `path` and renames it over `path` once complete, so
// a reader never sees a half-written file. InputOutputError naming `path`.
void writeFileAtomically(const std::string& path, std::string_view content,
                         Replaced replaced = Replaced::Remove);

// Removes every replaced file, kept ones too, and waits until they are gone
// (tests; the end of the program does the same).
void removeReplacedFiles();

// Creates a directory with its missing parents; false when it cannot.
bool createDirectories(const std::string& path) noexcept;

// A file that is written in pieces and appears under its name only when
// committed; dropped (the old file left as it was) if never committed.
class StagedFile {
public:
    explicit StagedFile(std::string path, Replaced replaced = Replaced::Remove);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    void create(std::string_view content);  // starts the file anew
    void append(std::string_view content);  // fails when not created
    // Puts it in place under its name in one step; the file it replaces is
    // removed or kept as `Replaced` says, never waited for.
    void commit();

private:
    std::string path_;
    Replaced replaced_;
    std::string tempPath_;
    void* file_ = nullptr;  // std::FILE*, kept out of the header
    bool reused_ = false;   // written over a kept file
    std::size_t written_ = 0;
    void writeAll(std::string_view content);
    void discard() noexcept;
};

}  // namespace arbolab

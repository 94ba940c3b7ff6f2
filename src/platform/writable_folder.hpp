#pragma once
// Whether a folder can take result files, asked before a run rather than
// learnt from its first file.
#include <string>

namespace arbolab {

// Empty when files can be written in `dir` (made, with its parents, where it
// does not exist yet); otherwise why not, as the system says it ("Read-only
// file system", "Permission denied") or "it is a file". A file is created in
// it and removed again: a read-only file system or a folder of another user
// answers only then.
std::string folderUnwritableReason(const std::string& dir);

}  // namespace arbolab

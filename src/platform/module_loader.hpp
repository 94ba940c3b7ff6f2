#pragma once
// Parts of a program loaded only when asked for: a library beside the
// running executable, found by name, with one entry symbol. Libraries that
// cost every start their loading time (the optimiser, Qt) live there.
#include <string>

namespace arbolab {

// The address of `symbol` in `library` (a file name) beside the running
// program; kept loaded for the program's life. Throws InputOutputError
// naming `what` and the path when the library or its symbol is missing.
void* moduleEntry(const std::string& library, const char* symbol, const std::string& what);

}  // namespace arbolab

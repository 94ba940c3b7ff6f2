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

// What the entry `symbol` (a function without arguments) of `library` returns.
template <typename T>
T fromModule(const std::string& library, const char* symbol, const std::string& what) {
    using Entry = T (*)();
    return reinterpret_cast<Entry>(moduleEntry(library, symbol, what))();
}

}  // namespace arbolab

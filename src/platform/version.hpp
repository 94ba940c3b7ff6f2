#pragma once
// The tool's version: the project's version number, followed where it was
// built from a git clone by what `git describe` said at the build.
#include <string_view>

namespace arbolab {

std::string_view arbolabVersion() noexcept;

}  // namespace arbolab

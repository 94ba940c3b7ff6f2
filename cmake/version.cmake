cmake_minimum_required(VERSION 3.22)
# Writes OUT, the definition of arbolabVersion(): VERSION, and where SOURCE is
# a git clone, what `git describe` says of it. The file is rewritten only
# when the text changes, so an unchanged version rebuilds nothing.
set(text "${VERSION}")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE}" describe --always --dirty --tags
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND described)
    set(text "${VERSION} (${described})")
  endif()
endif()
file(CONFIGURE OUTPUT "${OUT}" CONTENT "// Made by cmake/version.cmake at each build.
#include \"platform/version.hpp\"

std::string_view arbolab::arbolabVersion() noexcept { return \"@text@\"; }
" @ONLY)

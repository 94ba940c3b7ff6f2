#pragma once
// SHA-256 of a file's bytes (FIPS 180-4), through Debian's nettle, for the
// record of which inputs a report or a calibration was made from.
#include <optional>
#include <string>
#include <string_view>

namespace arbolab {

// The digest of `bytes` as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

// The digest of the file's bytes, read in pieces; nullopt where the path is
// no regular file (a pipe such as <(zcat …) can be read only once) or
// cannot be read.
std::optional<std::string> fileSha256(const std::string& path);

}  // namespace arbolab

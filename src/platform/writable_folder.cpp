#include "platform/writable_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace arbolab {

std::string folderUnwritableReason(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(dir.empty() ? "." : dir);
    // A file in the way, the folder itself or one above it.
    for (fs::path p = path; !p.empty(); p = p.parent_path()) {
        if (fs::exists(p, ec) && !fs::is_directory(p, ec))
            return p == path ? "it is a file" : "\"" + p.string() + "\" is a file";
        if (p == p.parent_path()) break;
    }
    fs::create_directories(path, ec);
    if (ec) return ec.message();
    std::string probe = (path / ".arbolab-write-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

}  // namespace arbolab

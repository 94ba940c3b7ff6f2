#include "platform/sha256.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nettle/sha2.h>

#include <vector>

namespace arbolab {
namespace {

std::string hex(const struct sha256_ctx& done) {
    struct sha256_ctx ctx = done;
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    std::string out;
    for (const unsigned char b : digest) {
        out += "0123456789abcdef"[b >> 4];
        out += "0123456789abcdef"[b & 15];
    }
    return out;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    struct sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    return hex(ctx);
}

std::optional<std::string> fileSha256(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    struct sha256_ctx ctx;
    sha256_init(&ctx);
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        sha256_update(&ctx, static_cast<std::size_t>(n), buffer.data());
    }
    ::close(fd);
    return hex(ctx);
}

}  // namespace arbolab

#include "platform/module_loader.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/errors.hpp"

namespace arbolab {

void* moduleEntry(const std::string& library, const char* symbol, const std::string& what) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(".");
    dir.resize(dir.find_last_of('/') == std::string::npos ? 0 : dir.find_last_of('/') + 1);
    const std::string path = dir + library;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* problem = handle ? nullptr : ::dlerror();
    void* entry = handle ? ::dlsym(handle, symbol) : nullptr;
    if (!entry)
        throw InputOutputError("Cannot load the " + what + " library \"" + path + "\": " +
                               (problem ? problem : "it has no entry point"));
    return entry;
}

}  // namespace arbolab

#include "run/calibration_module.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/errors.hpp"

namespace arbolab {

CalibrateFunction loadCalibration() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(".");
    dir.resize(dir.find_last_of('/') == std::string::npos ? 0 : dir.find_last_of('/') + 1);
    const std::string path = dir + "libarbolab_calibration.so";
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept for the program's life
    const char* problem = library ? nullptr : ::dlerror();
    using Entry = CalibrateFunction (*)();
    const auto entry = library ? reinterpret_cast<Entry>(::dlsym(library, "arbolab_calibration_entry")) : nullptr;
    if (!entry)
        throw InputOutputError("Cannot load the calibration library \"" + path + "\": " +
                               (problem ? problem : "it has no entry point"));
    return entry();
}

}  // namespace arbolab

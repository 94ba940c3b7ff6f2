"""Builds the package arbolab through the top-level CMake project of the
clone this folder sits in: the extension arbolab._arbolab is that project's
target arbolab_python, linked from the very libraries and with the very
flags arbolab-cli is built from, and the package's version is the project's
(project(... VERSION) of the top CMakeLists.txt, which CMake writes out).

The CMake build goes into build/cmake here, or ARBOLAB_CMAKE_BUILD_DIR; more
arguments for its configuration in CMAKE_ARGS (for instance
-DCMAKE_CXX_COMPILER_LAUNCHER=ccache). Needs cmake, g++ with C++20,
pybind11-dev, Debian's libpagmo-dev (the calibration's optimiser) and
nettle-dev.
"""

import os
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.abspath(os.environ.get("ARBOLAB_CMAKE_BUILD_DIR") or os.path.join(HERE, "build", "cmake"))


def configure():
    """Configures the project for this interpreter: the core and the module
    only, no windows, tests or benchmarks. Returns the project's version."""
    args = ["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            "-DARBOLAB_GUI=OFF", "-DARBOLAB_TESTS=OFF", "-DARBOLAB_BENCH=OFF", "-DARBOLAB_BINDINGS=ON",
            f"-DARBOLAB_PYTHON_EXECUTABLE={sys.executable}"]
    if not os.path.exists(os.path.join(BUILD, "CMakeCache.txt")) and shutil.which("ninja"):
        args += ["-G", "Ninja"]
    args += shlex.split(os.environ.get("CMAKE_ARGS", ""))
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(BUILD, "python", "version.txt"), encoding="utf-8") as f:
        return f.read().strip()


class CMakeBuild(build_ext):
    """Builds the target arbolab_python and takes the module CMake made."""

    def build_extension(self, ext):
        args = ["cmake", "--build", BUILD, "--target", "arbolab_python"]
        if self.parallel and not os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL"):
            args += ["--parallel", str(self.parallel)]
        subprocess.run(args, check=True)
        with open(os.path.join(BUILD, "python", "module.txt"), encoding="utf-8") as f:
            module = f.read().strip()
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(module, target)


setup(version=configure(), ext_modules=[Extension("arbolab._arbolab", sources=[])], cmdclass={"build_ext": CMakeBuild})

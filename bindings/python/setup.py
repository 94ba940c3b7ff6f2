"""Builds the extension arbolab._arbolab from Arbolab's C++ core.

The core's sources are those the top-level build compiles into its
libraries arbolab_core, arbolab_calibration and arbolab_api (read from
src/CMakeLists.txt of the clone this folder sits in), so the package runs
the very code of arbolab-cli. Needs g++ with C++20, pybind11-dev,
Debian's libpagmo-dev (the calibration's optimiser) and nettle-dev.
"""

import os
import re
import subprocess

from setuptools import Extension, setup

HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARIES = ("arbolab_core", "arbolab_calibration", "arbolab_api")

# setuptools takes sources only by paths inside this folder, and puts their
# objects beside those paths under build/: the core is reached through a
# link made here, "core" -> the clone's src/.
os.chdir(HERE)
CORE = "core"
if not os.path.exists(CORE):
    os.symlink(os.path.join("..", "..", "src"), CORE)


def core_sources():
    with open(os.path.join(CORE, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    sources = []
    for name in LIBRARIES:
        match = re.search(r"add_library\(\s*" + name + r"\s+STATIC\s+([^)]*)\)", text)
        if not match:
            raise RuntimeError(f"{CORE}/CMakeLists.txt has no library {name}")
        # The version text is made by the build (cmake/version.cmake): here by version_source().
        sources += [os.path.join(CORE, s) for s in match.group(1).split() if s.endswith(".cpp") and "${" not in s]
    return sources


def version_source():
    """The definition of arbolabVersion(): the package's version and, in a git
    clone, what `git describe` says of it, as the core's build writes it."""
    with open("pyproject.toml", encoding="utf-8") as f:
        version = re.search(r'^version = "([^"]*)"', f.read(), re.M).group(1)
    try:
        described = subprocess.run(["git", "-C", HERE, "describe", "--always", "--dirty", "--tags"],
                                   capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        described = ""
    text = f"{version} ({described})" if described else version
    path = os.path.join("build", "arbolab_version.cpp")
    os.makedirs("build", exist_ok=True)
    content = ('// Made by bindings/python/setup.py.\n#include "platform/version.hpp"\n\n'
               f'std::string_view arbolab::arbolabVersion() noexcept {{ return "{text}"; }}\n')
    old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
    if old != content:
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)
    return path


extension = Extension(
    "arbolab._arbolab",
    sources=[os.path.join("src", "arbolab_module.cpp"), os.path.join(CORE, "api", "linked_calibration.cpp")]
    + core_sources() + [version_source()],
    include_dirs=[CORE, "/usr/include/eigen3"],
    define_macros=[("BOOST_ALL_NO_LIB", None), ("BOOST_SERIALIZATION_DYN_LINK", None)],
    # The model's results are compared byte for byte with arbolab-cli's:
    # no fused multiply-add, no fast-math, as the core's own build.
    extra_compile_args=["-std=c++20", "-O2", "-ffp-contract=off", "-fno-fast-math", "-fvisibility=hidden"],
    extra_link_args=["-Wl,--strip-debug", "-Wl,--gc-sections"],
    # The optimiser (libpagmo-dev); SHA-256 for a report's provenance (nettle-dev).
    libraries=["pagmo", "boost_serialization", "nettle", "dl"],
    language="c++",
)

setup(ext_modules=[extension])

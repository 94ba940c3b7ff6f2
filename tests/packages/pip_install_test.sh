#!/usr/bin/env bash
# The pip path: the Python package installed by pip from bindings/python
# into a fresh virtual environment (built through the top-level CMake
# project, whose build tree WORK/cmake is kept between runs), its version
# the project's, and the package's tests run against the installed copy.
#   pip_install_test.sh PYTHON WORK VERSION CLI
set -euo pipefail
python=$1 work=$2 version=$3 cli=$4
source=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$work"
rm -rf "$work/venv"
"$python" -m venv --system-site-packages "$work/venv"
ARBOLAB_CMAKE_BUILD_DIR="$work/cmake" "$work/venv/bin/pip" install -q --no-build-isolation --no-index "$source/bindings/python"
cd "$work"
"$work/venv/bin/python" - "$version" "$work/venv" <<'PY'
import importlib.metadata
import sys

import arbolab

installed = importlib.metadata.version("arbolab")
assert installed == sys.argv[1], f"the installed package is version {installed}, the project {sys.argv[1]}"
assert arbolab.__file__.startswith(sys.argv[2]), f"arbolab was imported from {arbolab.__file__}, not the venv"
print(f"pip: arbolab {installed} installed in {sys.argv[2]}")
PY
ARBOLAB_CLI=$cli "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$source/bindings/python/tests"

#!/usr/bin/env bash
# scripts/check-layers against small trees: each form of an upward include
# must fail it, and the includes that run downward must pass.
#   tests/layers/check_layers_test.sh CHECK_LAYERS
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree whose includes all run downward (or sideways where allowed).
fresh_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src"/{platform,io/station,chronology,plots,run,calibrate,report,api,ui,batch,model}
  printf '#pragma once\n' > "$work/src/platform/errors.hpp"
  printf '#pragma once\n' > "$work/src/io/tucson_rwl.hpp"
  printf '#pragma once\n' > "$work/src/run/growth.hpp"
  printf '#pragma once\n' > "$work/src/run/growth.h"
  printf '#pragma once\n' > "$work/src/run/detail.inl"
  printf '#pragma once\n' > "$work/src/io/station/day_columns.hpp"
  cat > "$work/src/io/reader.cpp" <<'CPP'
#include "io/tucson_rwl.hpp"
#include "station/day_columns.hpp"
#include "../platform/errors.hpp"
#include <platform/errors.hpp>
#include <vector>
#include <QImage>
CPP
  printf '#include "io/tucson_rwl.hpp"\n#include "../io/tucson_rwl.hpp"\n' > "$work/src/chronology/builder.cpp"
  printf '#include "run/growth.hpp"\n#include <io/tucson_rwl.hpp>\n' > "$work/src/batch/batch.cpp"
}

# expect STATUS FILE LINE: the tree with LINE written into FILE.
expect() {
  local want=$1 file=$2 line=$3
  fresh_tree
  printf '%s\n' "$line" >> "$work/src/$file"
  local out status
  out=$("$check" "$work" 2>&1); status=$?
  # A failure must name the file that broke the rule.
  if [[ $want == fail && ( $status -ne 1 || $out != *"$(basename "$file")"* ) ]] || [[ $want == pass && $status -ne 0 ]]; then
    echo "FAILED: src/$file with '$line': exit $status, expected to $want"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok ($want): src/$file with '$line'"
  fi
}

# Each case in columns: pass or fail, the file, and from column 34 the line
# written into it (leading blanks kept).
while IFS= read -r row; do
  [[ -z $row || $row == '#'* ]] && continue
  file=${row:5:28}
  expect "${row:0:4}" "${file%% *}" "${row:33}"
done <<'CASES'
pass io/reader.cpp               // the tree as it is
# Upward, in each form and from a file of each kind.
fail io/reader.cpp               #include "run/growth.hpp"
fail io/reader.cpp               #include <run/growth.hpp>
fail io/reader.cpp               #include "../run/growth.hpp"
fail io/reader.cpp               #include "./../run/growth.hpp"
fail io/reader.cpp               #include "io/../run/growth.hpp"
fail io/station/day_columns.hpp  #include "../../run/growth.hpp"
fail io/reader.cpp                 #  include   "run/growth.h"  // spaced
fail io/reader.cpp               #include <run/growth.h>
fail io/reader.cpp               #include "run/detail.inl"
fail io/reader.h                 #include "run/growth.hpp"
fail io/reader.inl               #include <run/growth.hpp>
fail io/reader.ipp               #include "../run/growth.hpp"
fail platform/canvas.cpp         #include "batch/batch.hpp"
# Sideways where not allowed, and an include that cannot be read.
fail plots/chart.cpp             #include "io/tucson_rwl.hpp"
fail io/reader.cpp               #include "chronology/builder.hpp"
fail io/reader.cpp               #include GROWTH_HEADER
# A file outside the rooms.
fail io/../stray.cpp             #include <vector>
# Downward and beside: allowed.
pass calibrate/site_run.cpp      #include "../run/growth.hpp"
pass ui/window.cpp               #include <api/facade.hpp>
fail ui/window.cpp               #include <batch/batch.hpp>
CASES

if ((failures)); then echo "$failures cases went the wrong way"; exit 1; fi
echo "check-layers: every case as expected"

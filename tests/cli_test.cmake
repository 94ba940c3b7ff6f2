# End-to-end checks of arbolab-cli: exit codes and the first output lines.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(expect_run code)
  execute_process(COMMAND "${CLI}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL code)
    message(FATAL_ERROR "arbolab-cli ${ARGN}: exit ${rc}, expected ${code}\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

expect_run(0 synth "${WORK}/site" --years 5 --first-year 1990)
set(base --parameters "${WORK}/site/sample.par" --climate "${WORK}/site/site1990.cli"
         --chronology "${WORK}/site/sample.crn" --latitude 55.0)

expect_run(0 run ${base} --end-year 1994 --tuned P1=4 --tuned PC1=0.1 --save-parameters "${WORK}/tuned.par")
if(NOT OUT MATCHES "^correlation: -?[0-9.e-]+\nsynchronicity: [0-9.e-]+\n.*site 1990 - 1994.dat\n.*site rate 1990 - 1994.dat\n.*tuned.par\n$")
  message(FATAL_ERROR "unexpected output:\n${OUT}")
endif()
file(READ "${WORK}/tuned.par" saved)
if(NOT saved MATCHES "  4.0000   1 T1")
  message(FATAL_ERROR "tuned T1 not saved")
endif()

expect_run(0 run ${base} --end-year 1994 --soil-melting --mean-rates --tuned P13=100)

# A one-file station record: the latitude comes from it, and the run equals
# the run on the per-year files that import-climate writes from it, byte for
# byte, here with the record starting mid-year and a year absent.
file(READ "${WORK}/site/site.csv" record)
string(REGEX REPLACE "\"ZZ000SAMPLE\",\"1990-0[1-6]-[^\n]*\n" "" record "${record}")
string(REGEX REPLACE "\"ZZ000SAMPLE\",\"1992-[^\n]*\n" "" record "${record}")
file(WRITE "${WORK}/station/rec.csv" "${record}")
set(recordRun --parameters "${WORK}/site/sample.par" --chronology "${WORK}/site/sample.crn" --end-year 1994)
expect_run(0 run ${recordRun} --climate "${WORK}/station/rec.csv" --first-year 1990)
if(NOT ERR MATCHES "latitude 55.0 from the station file" OR NOT ERR MATCHES "gap: year 1992 is missing"
   OR NOT ERR MATCHES "gap: temperature missing 1990-01-01 to 1990-06-30")
  message(FATAL_ERROR "latitude or gaps not reported: ${ERR}")
endif()
file(READ "${WORK}/site/sample result/rec 1990 - 1994.dat" recordTable)
file(READ "${WORK}/site/sample result/rec rate 1990 - 1994.dat" recordProtocol)
expect_run(0 import-climate "${WORK}/station/rec.csv" --area imp --out "${WORK}/imported")
if(EXISTS "${WORK}/imported/imp1992.cli" OR NOT EXISTS "${WORK}/imported/imp1990.cli")
  message(FATAL_ERROR "import-climate wrote the wrong years: ${OUT}")
endif()
expect_run(0 run ${recordRun} --climate "${WORK}/imported/imp1990.cli" --latitude 55.0)
file(READ "${WORK}/site/sample result/imp 1990 - 1994.dat" importedTable)
file(READ "${WORK}/site/sample result/imp rate 1990 - 1994.dat" importedProtocol)
if(NOT recordTable STREQUAL importedTable OR NOT recordProtocol STREQUAL importedProtocol)
  message(FATAL_ERROR "the run on the record and on its imported files differ")
endif()
expect_run(1 run ${recordRun} --climate "${WORK}/station/rec.csv" --first-year 1990 --climate-units standard)
if(NOT ERR MATCHES "--climate-units standard does not apply")
  message(FATAL_ERROR "unexpected error text: ${ERR}")
endif()

# Station CSVs in their own columns and units: the columns named on the
# command line, the units said, a bad naming refused as a usage error, a
# file in no known form answered with its header and how to name it.
set(stations "${SOURCE}/tests/data/stations")
expect_run(0 import-climate "${stations}/sion_excerpt.csv" --area sion --out "${WORK}/sion"
           --climate-columns "tmax=tre200dx,tmin=tre200dn,prcp=rre150d0")
if(NOT ERR MATCHES "climate CSV with named columns, 1958-1958, columns date=date,tmax=tre200dx,tmin=tre200dn,prcp=rre150d0"
   OR NOT EXISTS "${WORK}/sion/sion1958.cli")
  message(FATAL_ERROR "the named columns were not read: ${ERR}")
endif()
file(READ "${WORK}/sion/sion1958.cli" sion)
if(NOT sion MATCHES "^ 1  1 1958     0   -24\r?\n 2  1 1958     0   -36\r?\n 3  1 1958 -9999 -9999\r?\n")
  message(FATAL_ERROR "unexpected per-year file: ${sion}")
endif()
expect_run(1 import-climate "${stations}/sion_excerpt.csv" --area sion --out "${WORK}/sion")
if(NOT ERR MATCHES "separated by semicolons: station/location;date;gre000d0.*Name the columns with --climate-columns")
  message(FATAL_ERROR "unexpected error text: ${ERR}")
endif()
expect_run(2 import-climate "${stations}/sion_excerpt.csv" --area sion --out "${WORK}/sion" --climate-columns "tavg=tre200d0")
if(NOT ERR MATCHES "\"tavg\" is no column Arbolab reads")
  message(FATAL_ERROR "unexpected error text: ${ERR}")
endif()
expect_run(0 import-climate "${stations}/merced_excerpt.csv" --area merced --out "${WORK}/merced" --climate-units standard)
if(NOT ERR MATCHES "gap: a date given twice with different values, taken as missing: 1998-08-01"
   OR NOT ERR MATCHES "gap: the minimum temperature is above the maximum on 2 days: 1899-12-25, 1899-12-26")
  message(FATAL_ERROR "the repeated date or the inverted days were not reported: ${ERR}")
endif()

# Ring widths: a chronology built, with its sample depth, and its report
# printed to standard output as plain lines.
expect_run(0 import-chronology "${SOURCE}/tests/data/rwl/co021.rwl" --out "${WORK}/co021.crn" --detrend negexp)
if(NOT OUT MATCHES "^series: 35\nspan: 1204-1963\n.*sample depth: .*co021.crn\n$" OR NOT ERR STREQUAL "")
  message(FATAL_ERROR "no chronology report on standard output: ${OUT}\n${ERR}")
endif()
file(STRINGS "${WORK}/co021.crn" crnLines)
list(GET crnLines 0 firstLine)
if(NOT firstLine MATCHES "^1204 [0-9.]+ 3$")  # co021's depth reaches 3 in 1204 (its report says so)
  message(FATAL_ERROR "no sample depth column: ${firstLine}")
endif()
expect_run(0 import-chronology --help)
if(OUT MATCHES "--climate-units")
  message(FATAL_ERROR "import-chronology offers --climate-units")
endif()
expect_run(0 import-climate --help)
if(OUT MATCHES "--detrend|--min-depth|--chronology-series")
  message(FATAL_ERROR "import-climate offers the chronology's options")
endif()

# Calibration: the r it reports for its best set is what `run --tuned` prints for it.
file(COPY "${SOURCE}/data/sample" DESTINATION "${WORK}")
set(sample --parameters "${WORK}/sample/sample.par" --climate "${WORK}/sample/site1950.cli"
           --chronology "${WORK}/sample/sample.crn" --latitude 55.0 --end-year 1999)

# What import-chronology writes, run reads back as year-index lines (its
# fourth line once passed for a ring-width line).
expect_run(0 import-chronology "${SOURCE}/tests/data/rwl/th001.rwl" --out "${WORK}/th001.crn")
expect_run(0 run --parameters "${WORK}/sample/sample.par" --climate "${WORK}/sample/site1950.cli"
                 --chronology "${WORK}/th001.crn" --latitude 55.0 --end-year 1999)
if(NOT OUT MATCHES "^correlation: -?[0-9.]+\n")
  message(FATAL_ERROR "the run on an imported chronology: ${OUT}")
endif()

# The ITRDB metadata beside a ring-width file goes into the report.
expect_run(0 import-chronology "${SOURCE}/tests/data/rwl/swit321.rwl" --out "${WORK}/swit321.crn")
if(NOT OUT MATCHES "(^|\n)site: Riddes, Switzerland \\(SWIT321\\)\n.*species: Pinus sylvestris L\\. \\(Scots pine, PISY\\)\n.*coordinates: 46\\.15 N, 7\\.2167 E, elevation 860 m\n")
  message(FATAL_ERROR "no site in the chronology report: ${OUT}")
endif()
# Too few series: the message says how to lower the depth.
expect_run(1 import-chronology "${SOURCE}/tests/data/rwl/min.rwl" --out "${WORK}/min.crn")
if(NOT ERR MATCHES "at most 2 overlap.*--min-depth 2")
  message(FATAL_ERROR "unexpected error text: ${ERR}")
endif()
# The pseudo-proxy study end to end: its summary, and a usage error before any work.
expect_run(0 pseudo-proxy ${sample} --free P1,P22,P18 --budget 60 --folds 2 --cases 2 --moved 1 --noise-r 0.6 --threads 2)
if(NOT OUT MATCHES "^pseudo-proxy study: 2 cases, noise r 0.60 \\(as asked\\).*share of the attainable gain.*\nP1 +[0-9]+ ")
  message(FATAL_ERROR "unexpected pseudo-proxy output:\n${OUT}")
endif()
expect_run(1 pseudo-proxy ${sample} --free P1,P22 --move P2 --cases 1)
if(NOT ERR MATCHES "cannot move \"P2\"")
  message(FATAL_ERROR "unexpected error text: ${ERR}")
endif()
expect_run(0 calibrate ${sample} --free P1,P22,P18 --verification none --budget 60 --seed 2
                 --report "${WORK}/calibration.json" --save-parameters "${WORK}/calibrated.par")
if(NOT OUT MATCHES "\nexpected verification r [-0-9.]+ \\(n 50, p ")
  message(FATAL_ERROR "no expected verification r in: ${OUT}")
endif()
string(REGEX MATCH "correlation \\(all years\\): [^\n]*" calibratedR "${OUT}")
string(REPLACE "correlation (all years): " "correlation: " calibratedR "${calibratedR}")
string(REGEX MATCH "tuned: [^\n]*" tunedLine "${OUT}")
string(REPLACE "tuned: " "" tunedLine "${tunedLine}")
string(REPLACE " " ";" tunedItems "${tunedLine}")
set(tunedArgs)
foreach(item ${tunedItems})
  list(APPEND tunedArgs --tuned ${item})
endforeach()
expect_run(0 run ${sample} ${tunedArgs})
string(REGEX MATCH "correlation: [^\n]*" rerunR "${OUT}")
if(NOT calibratedR STREQUAL rerunR OR calibratedR STREQUAL "")
  message(FATAL_ERROR "calibrate said '${calibratedR}', run --tuned said '${rerunR}'")
endif()
file(READ "${WORK}/calibration.json" report)
if(NOT report MATCHES "^{\n  \"expected_verification_r\": [-0-9.e]+,\n" OR NOT report MATCHES "\"uncertainty\""
   OR NOT EXISTS "${WORK}/calibrated.par")
  message(FATAL_ERROR "calibration report or parameters missing")
endif()
# The year-index file with its depth column reads as a chronology.
expect_run(0 run --parameters "${WORK}/sample/sample.par" --climate "${WORK}/sample/site1950.cli" --chronology "${WORK}/co021.crn"
                 --latitude 55.0 --end-year 1963 --out "${WORK}/depth-run")

# --out: the result files go to the folder named, the classic place is left alone.
file(READ "${WORK}/sample/sample result/site 1950 - 1999.dat" classicBefore)
expect_run(0 run ${sample} --out "${WORK}/out-run")
file(READ "${WORK}/sample/sample result/site 1950 - 1999.dat" classicAfter)
if(NOT EXISTS "${WORK}/out-run/site 1950 - 1999.dat" OR NOT EXISTS "${WORK}/out-run/site rate 1950 - 1999.dat"
   OR NOT classicBefore STREQUAL classicAfter)
  message(FATAL_ERROR "run --out did not write where asked: ${OUT}")
endif()

# The provenance of a calibration on a station CSV: the files as given, with
# their SHA-256 (checked against CMake's own), kind, units, the station, the
# command line, version and date; parameters with their names and units.
expect_run(0 calibrate --parameters "${WORK}/sample/sample.par" --climate "${WORK}/sample/site.csv"
                 --chronology "${WORK}/sample/sample.crn" --end-year 1999 --free P1 --verification none --budget 20
                 --report "${WORK}/provenance.json" --out "${WORK}/out-calibrate")
if(NOT EXISTS "${WORK}/out-calibrate/site 1950 - 1999.dat")
  message(FATAL_ERROR "calibrate --out did not write where asked: ${OUT}")
endif()
file(READ "${WORK}/provenance.json" json)
function(expect_json expected)
  string(JSON value GET "${json}" ${ARGN})
  if(NOT value STREQUAL "${expected}")
    message(FATAL_ERROR "calibration JSON ${ARGN}: '${value}', expected '${expected}'")
  endif()
endfunction()
set(roles parameters climate chronology)
set(names sample.par site.csv sample.crn)
foreach(k 0 1 2)
  list(GET roles ${k} role)
  list(GET names ${k} name)
  file(SHA256 "${WORK}/sample/${name}" digest)
  expect_json("${role}" provenance files ${k} role)
  expect_json("${WORK}/sample/${name}" provenance files ${k} path)
  expect_json("${digest}" provenance files ${k} sha256)
endforeach()
expect_json("GHCN-Daily station CSV" provenance files 1 kind)
expect_json("tenths of mm and of °C (by the form)" provenance files 1 units)
expect_json("ZZ000SAMPLE" provenance station_id)
expect_json("ARBOLAB SYNTHETIC SAMPLE SITE" provenance station_name)
expect_json("ON" provenance latitude_from_station)
expect_json("55.0" provenance latitude)
expect_json("${WORK}/sample/site.csv" inputs climate)
expect_json("Min temperature T1" parameters 0 name)
expect_json("°C" parameters 0 unit)
string(JSON commandLine GET "${json}" provenance command_line)
string(JSON version GET "${json}" provenance version)
string(JSON date GET "${json}" provenance date)
string(JSON detrending TYPE "${json}" provenance detrending)
if(NOT commandLine MATCHES "arbolab-cli calibrate --parameters .*/sample/sample.par --climate .*/sample/site.csv"
   OR NOT version MATCHES "^[0-9]+\\.[0-9]+" OR NOT date MATCHES "^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]+Z$"
   OR NOT detrending STREQUAL "NULL")
  message(FATAL_ERROR "provenance: '${commandLine}', '${version}', '${date}', detrending ${detrending}")
endif()

# Bad calibration settings: one sentence each, before any work.
function(expect_refused option value says)
  expect_run(1 calibrate ${sample} ${option} ${value} --budget 10)
  if(NOT ERR MATCHES "${says}")
    message(FATAL_ERROR "calibrate ${option} ${value}: unexpected error text: ${ERR}")
  endif()
endfunction()
expect_refused(--method bayes "Unknown method \"bayes\". the methods are sparse, shrunk, forward, full, start")
expect_refused(--folds 20 "20 folds over the 25 calibration years 1950-1974 leave a fold of 1 year. a fold needs at least 3 \\(at most 8 folds\\)")
expect_refused(--folds 30 "30 folds are more than the 25 years of the calibration period 1950-1974")
expect_run(1 calibrate ${base} --end-year 1994 --free P1 --budget 10)
if(NOT ERR MATCHES "has 2 years; a fit needs at least 10")
  message(FATAL_ERROR "unexpected error text: ${ERR}")
endif()

# Input errors: one sentence on standard error, exit 1.
expect_run(1 run ${base} --end-year 2200)
expect_run(1 run --parameters "${WORK}/none.par" --climate "${WORK}/site/site1990.cli"
                 --chronology "${WORK}/site/sample.crn" --latitude 55.0 --end-year 1994)
if(NOT ERR MATCHES "Error reading! File of Parametres.*none.par check file please")
  message(FATAL_ERROR "unexpected error text: ${ERR}")
endif()
expect_run(1 run ${base} --end-year 1994 --tuned P13=0)
if(NOT ERR MATCHES "root depth")
  message(FATAL_ERROR "unexpected error text: ${ERR}")
endif()

# Usage errors: exit 2.
expect_run(2 run ${base})
expect_run(2 run ${base} --end-year 1994 --tuned P6=1)
expect_run(2 run ${base} --end-year 1994 --tuned P1=warm)
expect_run(2)
expect_run(0 --help)
expect_run(0 run --help)
if(NOT OUT MATCHES "--save-parameters")
  message(FATAL_ERROR "help does not explain --save-parameters")
endif()

# Figures for papers: two PNG files at the design image size, listed after the results.
if(FIGURES)
  expect_run(0 run ${base} --end-year 1994 --plots "${WORK}/figures")
  foreach(name indices rates)
    if(NOT OUT MATCHES "figures/${name}.png")
      message(FATAL_ERROR "${name}.png not listed: ${OUT}")
    endif()
    file(READ "${WORK}/figures/${name}.png" head LIMIT 24 HEX)
    # PNG signature, then the IHDR chunk's width 1145 (0x479) and height 723 (0x2d3).
    if(NOT head MATCHES "^89504e470d0a1a0a0000000d4948445200000479000002d3")
      message(FATAL_ERROR "${name}.png is not a 1145 x 723 PNG: ${head}")
    endif()
  endforeach()
  # The report: figures as SVG and PDF and the page, after a short calibration.
  expect_run(0 report ${sample} --calibrate --free P1,P22 --budget 40 --seed 3 --out "${WORK}/report")
  foreach(name chronology.svg chronology.pdf scatter.svg seasons.pdf parameters.svg report.html)
    if(NOT OUT MATCHES "report/${name}\n" OR NOT EXISTS "${WORK}/report/${name}")
      message(FATAL_ERROR "report: ${name} not written: ${OUT}")
    endif()
  endforeach()
  # A report run twice with other settings: each folder holds the table its
  # figures were drawn from, and its page points to that file.
  foreach(t 4 9)
    expect_run(0 report ${base} --end-year 1994 --tuned P1=${t} --out "${WORK}/report-P1-${t}")
    expect_run(0 run ${base} --end-year 1994 --tuned P1=${t} --out "${WORK}/run-P1-${t}")
    file(READ "${WORK}/report-P1-${t}/site 1990 - 1994.dat" table${t})
    file(READ "${WORK}/run-P1-${t}/site 1990 - 1994.dat" runTable)
    file(READ "${WORK}/report-P1-${t}/report.html" page)
    if(NOT table${t} STREQUAL runTable OR NOT page MATCHES "href=\"site%201990%20-%201994.dat\""
       OR NOT EXISTS "${WORK}/report-P1-${t}/site rate 1990 - 1994.dat")
      message(FATAL_ERROR "the report with P1=${t} does not hold or link its own table")
    endif()
  endforeach()
  if(table4 STREQUAL table9)
    message(FATAL_ERROR "P1=4 and P1=9 gave the same table: the case tests nothing")
  endif()
  expect_run(1 report ${base} --end-year 1994 --year 1800 --out "${WORK}/report2")
  if(NOT ERR MATCHES "1800 is not among the run's years")
    message(FATAL_ERROR "unexpected error text: ${ERR}")
  endif()
  # An error in the figures library reaches the user as one sentence.
  file(WRITE "${WORK}/in-the-way" "")
  expect_run(1 run ${base} --end-year 1994 --plots "${WORK}/in-the-way/figures")
  if(NOT ERR MATCHES "Cannot create folder")
    message(FATAL_ERROR "unexpected error text: ${ERR}")
  endif()
endif()

# Runs one fuzz target for SECONDS over a corpus seeded from the sample site.
# Fails, with the crash input and the report, on any crash, leak, sanitizer
# report or time-out.
set(sample ${SOURCE}/data/sample)
set(seeds ${WORK}/seeds)
set(corpus ${WORK}/corpus)
file(MAKE_DIRECTORY ${seeds} ${corpus})

if(KIND STREQUAL "parameter_file")
  file(COPY ${sample}/sample.par ${sample}/truth.par DESTINATION ${seeds})
elseif(KIND STREQUAL "climate_file")
  file(COPY ${sample}/site1950.cli ${sample}/site1952.cli DESTINATION ${seeds})
elseif(KIND STREQUAL "chronology_file")
  file(COPY ${sample}/sample.crn DESTINATION ${seeds})
else()
  set(sep "\n=====\n")
  file(READ ${sample}/sample.par par)
  file(READ ${sample}/sample.crn crn)
  file(READ ${sample}/site1950.cli c0)
  file(READ ${sample}/site1951.cli c1)
  file(READ ${sample}/site1952.cli c2)
  file(WRITE ${seeds}/three-years "${par}${sep}${crn}${sep}55.0${sep}1952${sep}${c0}${sep}${c1}${sep}${c2}")
  file(WRITE ${seeds}/gap-year "${par}${sep}${crn}${sep}-12,5${sep}1952${sep}${c0}${sep}${sep}${c2}")
endif()

execute_process(
  COMMAND ${TARGET} ${corpus} ${seeds} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2048
          -max_len=70000 -print_final_stats=1 -artifact_prefix=${WORK}/
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" runs "${err}")
string(REGEX MATCH "stat::average_exec_per_sec: *[0-9]+" speed "${err}")
message(STATUS "${KIND}: ${SECONDS} s, ${runs}, ${speed}")
if(NOT rc EQUAL 0)
  string(LENGTH "${err}" n)
  math(EXPR from "${n} - 6000")
  if(from LESS 0)
    set(from 0)
  endif()
  string(SUBSTRING "${err}" ${from} -1 tail)
  message(FATAL_ERROR "fuzz target ${KIND} failed (exit ${rc}); inputs in ${WORK}\n${tail}")
endif()

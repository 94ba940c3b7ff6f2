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
elseif(KIND STREQUAL "station_record")
  # Each seed's first byte chooses how the columns are named (the target's
  # NAMINGS, by the byte modulo 5): "A" none, "0" MeteoSwiss extremes, "/" a
  # daily mean by code, "1" a date in three columns. Then the first 60 lines
  # of the sample's station CSV, excerpts of real files and small forms.
  file(STRINGS ${sample}/site.csv lines LIMIT_COUNT 60)
  string(REPLACE ";" "\n" head "${lines}")
  file(WRITE ${seeds}/ghcn.csv "A${head}\n")
  file(WRITE ${seeds}/plain.csv "Adate,prcp,tmax,tmin\n2000-02-28,1.5,3,-2\n2000-02-29,0,4,-1\n2000-03-02,,5,0\n")
  file(WRITE ${seeds}/cdo.csv "ASTATION,NAME,LATITUDE,LONGITUDE,ELEVATION,DATE,PRCP,TMAX,TMIN\nX,\"A, B\",40,-100,1,19991231,0.01,50,33\n")
  file(WRITE ${seeds}/x.dly "AUSW000231831999 2TMAX  -12  S   13  S -9999   \n")
  foreach(real merced_excerpt seattle_excerpt)
    file(READ ${SOURCE}/tests/data/stations/${real}.csv text)
    file(WRITE ${seeds}/${real}.csv "A${text}")
  endforeach()
  file(READ ${SOURCE}/tests/data/stations/sion_excerpt.csv text)
  file(WRITE ${seeds}/sion.csv "0${text}")
  file(WRITE ${seeds}/codes.csv "/date;tre200d0;rre150d0\n20000101;-1.5;0\n20000102;-;NA\n")
  file(WRITE ${seeds}/columns.tsv "1year\tmonth\tday\tt\tp\n2000\t1\t31\t1.5e1\t0.25\n2000\t2\t1\t\"NaN\"\tM\n")
elseif(KIND STREQUAL "tucson_rwl")
  # Small real files and the reader's fixtures, each showing a quirk of the archive.
  file(GLOB fixtures ${SOURCE}/tests/data/rwl/*.rwl ${SOURCE}/tests/data/rwl/*-noaa.txt)
  foreach(f ${fixtures})
    file(READ ${f} head LIMIT 4000)
    get_filename_component(n ${f} NAME)
    file(WRITE ${seeds}/${n} "${head}")
  endforeach()
  file(WRITE ${seeds}/cr.rwl "AB     1 Site\rAB     2 Country\rX1      1718   153   130   999\r")
  file(WRITE ${seeds}/bc.rwl "HLL569 -1017   233   408   416   472   462   454   405\nHLL569 -1010   415   999\n")
elseif(KIND STREQUAL "chronology_sources")
  file(READ ${SOURCE}/tests/data/rwl/min.rwl minRwl)
  file(READ ${SOURCE}/tests/data/rwl/wa082.rwl wa LIMIT 3000)
  file(WRITE ${seeds}/min.rwl "${minRwl}")
  file(WRITE ${seeds}/wa.rwl "${wa}")
  file(WRITE ${seeds}/x.crn "AB   1 header\nAB    1997 1100 12 900 12100012 997  09990  09990  09990  09990  09990  09990  0\n")
  file(WRITE ${seeds}/x.csv "year,std,res\n1990,1.1,0.9\n1991,,1.05\n")
elseif(KIND STREQUAL "site_settings")
  # NAME=VALUE lines: a good site, a calibration's settings, and a few odd values.
  file(WRITE ${seeds}/site "parameters=sample.par\nclimate=site1950.cli\nchronology=sample.crn\nlatitude=55.0\nend_year=1999\n"
                           "first_year=1950\ntuned=P1=4 PC1=0.1\nsoil_melting=yes\nclimate_units=standard\n")
  file(WRITE ${seeds}/calibration "end_year=1999\ncalibration=1950-1974\nverification=none\nfree=P1,P22\nfolds=5\n"
                                  "budget=12000\nseed=18446744073709551615\nthreads=4\nalgorithm=de\nmethod=sparse\n")
  file(WRITE ${seeds}/odd "end_year= 2147483647\nlatitude=-12,5\ntuned=P13=1e308,P18=0.15\nclimate_columns=date=D,tmean=T\n"
                          "min_depth=+3\ndetrend=negexp\nseed=-0\n")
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

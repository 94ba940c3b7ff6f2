fixed <- function(x, digits) if (is.na(x)) "-" else formatC(x, format = "f", digits = digits)

test_that("arbolab_pseudo_proxy gives the command's printed figures to the last digit", {
  skip_without_cli()
  a <- list(par = file.path(source_dir, "data", "sample", "sample.par"),
            cli = file.path(source_dir, "data", "sample", "site1950.cli"),
            crn = file.path(source_dir, "data", "sample", "sample.crn"))
  # A tiny study (small budget, fixed seeds): random moves over both halves, the fit always taken.
  s <- arbolab_pseudo_proxy(a$par, a$cli, a$crn, end_year = 1999, latitude = 55, free = c("P1", "P22", "P18"),
                            budget = 600, folds = 2, cases = 3, moved = 1, both_halves = TRUE, study_seed = 4,
                            seed = 2, decision = "none", threads = 2)
  done <- cli("pseudo-proxy", "--parameters", a$par, "--climate", a$cli, "--chronology", a$crn, "--end-year", "1999",
              "--latitude", "55.0", "--free", "P1,P22,P18", "--budget", "600", "--folds", "2", "--cases", "3",
              "--moved", "1", "--both-halves", "--study-seed", "4", "--seed", "2", "--decision", "none",
              "--threads", "2")
  expect_equal(done$status, 0L)
  out <- done$out
  m <- s$summary
  expect_true(startsWith(out[1], paste0("pseudo-proxy study: ", m$cases, " cases, noise r ", fixed(m$noise_r, 2),
                                        " (", m$noise_r_from, "), ")))
  expect_identical(out[2], paste0("mean verification r: start ", fixed(m$mean_start_r, 3), ", truth ",
                                  fixed(m$mean_truth_r, 3), ", fitted ", fixed(m$mean_fitted_r, 3)))
  expect_identical(out[3], paste0("share of the attainable gain (start to truth): ",
                                  formatC(100 * m$share_of_gain, format = "f", digits = 0), " %"))
  expect_true(startsWith(out[4], paste0("fits more than 0.05 below the start: ", m$below_start, " of ", m$cases,
                                        " (the truth itself: ", m$truth_below_start, "); starting set kept: ", m$kept_start)))
  expect_identical(out[5], paste0("mean |expected - verification r|: ", fixed(m$estimate_error, 3),
                                  " (the least any estimate misses by, told the truth and the noise's law: ", fixed(m$estimate_floor, 3), ")"))
  p <- s$parameters
  at <- which(out == "parameter  moved  recovered  moved wrongly")
  expect_identical(strsplit(trimws(out[at + seq_len(nrow(p))]), " +"),
                   lapply(seq_len(nrow(p)), function(i) c(p$key[i], p$moved[i], p$recovered[i], p$moved_wrongly[i])))
  k <- s$cases
  expect_equal(nrow(k), 6L)
  at <- which(out == "case  truth moved              calibration  start  truth fitted expected")
  words <- strsplit(trimws(out[at + seq_len(nrow(k))]), " +")
  for (i in seq_len(nrow(k)))
    expect_identical(words[[i]][1:7], c(as.character(k$truth[i]), k$moved[i],
                                        paste0(k$calibration_first[i], "-", k$calibration_last[i]),
                                        fixed(k$start_r[i], 3), fixed(k$truth_r[i], 3), fixed(k$fitted_r[i], 3),
                                        fixed(k$expected_r[i], 3)), info = i)
  expect_identical(k$swapped, rep(c(FALSE, TRUE), 3))
  expect_true(all(is.na(k$r_hat)))
  expect_identical(strsplit(s$text, "\n")[[1]][-1], out[-1])  # but for the seconds
  expect_false(s$stopped)
  printed <- capture.output(print(s))
  expect_true(any(grepl("share of the attainable gain", printed)))
  expect_s3_class(summary(s), "summary.arbolab_pseudo_proxy")
})

test_that("bad study settings are refused before any work, naming the argument", {
  call <- function(...) {
    given <- modifyList(list(free = c("P1", "P22"), budget = 10, folds = 0, cases = 1, moved = 1), list(...))
    do.call(arbolab_pseudo_proxy, c(list(extdata("sample.par"), extdata("sample-climate.csv"), extdata("sample.crn"),
                                         end_year = 1959, latitude = 55), given))
  }
  for (case in list(list(list(cases = 0), "cases must be a number of truths from 1 to 100000, not 0"),
                    list(list(cases = 1.5), "cases must be whole numbers"),
                    list(list(moved = 4), "moved must be from 1 to 2 (the free parameters), not 4"),
                    list(list(move = "P2"), 'move names "P2", which the calibration does not free (free)'),
                    list(list(move = 7), "move must name parameter keys"),
                    list(list(noise_r = 1.5), "noise_r must lie between 0 and 1"),
                    list(list(persistence = -1), "persistence must lie between -1 and 1, not -1"),
                    list(list(both_halves = NA), "both_halves must be TRUE or FALSE"),
                    list(list(study_seed = -1), "study_seed must be one whole number from 0 to 2^53"),
                    list(list(threads = 0), "threads must be a whole number from 1 to 1024, not 0"))) {
    message <- tryCatch({
      do.call(call, case[[1]])
      ""
    }, error = conditionMessage)
    expect_true(grepl(case[[2]], message, fixed = TRUE), info = paste(case[[2]], "/", message))
    expect_false(grepl("--", message, fixed = TRUE))
  }
})

test_that("Ctrl-C stops a pseudo-proxy study with the cases finished", {
  skip_on_os("windows")
  skip_without_cli()  # the sample site of the repository: 50 years, halves a fit can take
  out <- tempfile()
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(arbolab)",
    paste0("x <- function(f) file.path(", deparse(file.path(source_dir, "data", "sample")), ", f)"),
    "cat('started\\n')",
    "s <- withCallingHandlers(",
    "  arbolab_pseudo_proxy(x('sample.par'), x('site1950.cli'), x('sample.crn'), 1999, latitude = 55,",
    "                       free = c('P1', 'P22'), cases = 2000, moved = 1, budget = 4000, folds = 0, threads = 1),",
    "  warning = function(w) { cat('warning:', conditionMessage(w), '\\n'); invokeRestart('muffleWarning') })",
    "cat('stopped', s$stopped, s$summary$cases > 0 && s$summary$cases < 2000, nrow(s$cases) == s$summary$cases, '\\n')"),
    script)
  # A job of its own (set -m): a background command of a shell without job control ignores Ctrl-C.
  rscript <- file.path(R.home("bin"), "Rscript")
  pid <- system(paste0("bash -c ", shQuote(paste0("set -m; R_LIBS=", shQuote(paste(.libPaths(), collapse = ":")), " ",
                                                   shQuote(rscript), " ", shQuote(script), " > ", shQuote(out),
                                                   " 2>&1 & echo $!"))), intern = TRUE)
  for (i in 1:200) if (file.exists(out) && any(grepl("^started", readLines(out, warn = FALSE)))) break else Sys.sleep(0.1)
  Sys.sleep(2)
  tools::pskill(as.integer(pid), tools::SIGINT)
  for (i in 1:600) if (any(grepl("^stopped", readLines(out, warn = FALSE)))) break else Sys.sleep(0.1)
  lines <- readLines(out, warn = FALSE)
  expect_true("warning: pseudo-proxy study interrupted: the cases finished so far " %in% lines, info = paste(lines, collapse = "\n"))
  expect_true("stopped TRUE TRUE TRUE " %in% lines, info = paste(lines, collapse = "\n"))
})

test_that("the study carries the site's warnings and lapse-rate line as calibrate's run does", {
  skip_without_cli()  # the sample site of the repository: 50 years, halves a study can take
  par <- file.path(source_dir, "data", "sample", "sample.par")
  cli <- file.path(source_dir, "data", "sample", "site1950.cli")
  dir <- tempfile("stands")
  dir.create(dir)
  # Stands 300 m apart, and one chronology with no metadata; worked by hand:
  # -6.5 C/km over 1,350 - 250 m is -7.15 C.
  for (stands in list(c(1200, 1500), NA)) {
    paths <- character(0)
    for (k in seq_along(stands)) {
      path <- file.path(dir, paste0("stand", length(stands), k, ".crn"))
      file.copy(file.path(source_dir, "data", "sample", "sample.crn"), path)
      if (!is.na(stands[k])) writeLines(paste0("#   Elevation_m: ", stands[k]),
                                        file.path(dir, paste0("stand", length(stands), k, "-crn-noaa.txt")))
      paths <- c(paths, path)
    }
    chronology <- paste(paths, collapse = ";")
    s <- arbolab_pseudo_proxy(par, cli, chronology, 1999, latitude = 55, free = c("P1", "P22"), budget = 40, folds = 0,
                              cases = 1, moved = 1, station_elevation = 250, threads = 1)
    fit <- arbolab_calibrate(par, cli, chronology, 1999, latitude = 55, free = c("P1", "P22"), budget = 40, folds = 0,
                             station_elevation = 250, threads = 1)
    expect_identical(s$site$warnings, fit$run$site$warnings)
    expect_identical(s$site$climate_adjustment, fit$run$site$climate_adjustment)
    expect_identical(c(s$site$first_year, s$site$last_year), c(1950L, 1999L))
    if (length(stands) == 2) {
      expect_length(s$site$warnings, 1)
      expect_true(grepl("stands 300 m apart", s$site$warnings, fixed = TRUE))
      expect_true(startsWith(s$site$climate_adjustment, "temperature offset P27 -7.15 \u00b0C: the stand at 1350 m"))
    } else {
      expect_length(s$site$warnings, 0)
      expect_true(startsWith(s$site$climate_adjustment, "no lapse-rate adjustment: the station is at 250 m"))
    }
  }
})

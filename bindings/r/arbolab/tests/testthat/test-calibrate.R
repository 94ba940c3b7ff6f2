test_that("a calibration equals arbolab-cli's with the same seed, threads and budget", {
  skip_without_cli()
  d <- sample_site()
  f <- function(x) file.path(d, x)
  report <- tempfile(fileext = ".json")
  done <- cli("calibrate", "--parameters", f("sample.par"), "--climate", f("site1950.cli"), "--chronology",
              f("sample.crn"), "--latitude", "55.0", "--end-year", "1999", "--budget", "300", "--seed", "7",
              "--threads", "2", "--free", "P1,P2,P17,PC1", "--calibration", "1950-1979", "--report", report)
  expect_equal(done$status, 0L)
  fit <- arbolab_calibrate(f("sample.par"), f("site1950.cli"), f("sample.crn"), 1999, latitude = 55,
                           calibration = c(1950, 1979), free = c("P1", "P2", "P17", "PC1"), budget = 300,
                           seed = 7, threads = 2)
  # The summary as printed (but for the seconds), the run's r and the tuned set, to the last digit.
  printed <- sub(" in [0-9.]+ s", "", done$out)
  expect_identical(sub(" in [0-9.]+ s", "", strsplit(fit$text, "\n")[[1]]), printed[seq_along(strsplit(fit$text, "\n")[[1]])])
  expect_true(paste("correlation:", shortest(fit$run$r)) %in% done$out)
  expect_true(paste0("tuned: ", paste0(names(fit$tuned), "=", shortest(fit$tuned), collapse = " ")) %in% done$out)
  # Every statistic of the JSON report.
  json <- paste(readLines(report), collapse = "\n")
  for (set in c("start", "best")) {
    block <- regmatches(json, regexpr(paste0('"', set, '": \\{[^\n]*'), json))
    numbers <- regmatches(block, gregexpr('"(r|synchronicity|RE|CE)": [^,}]+', block))[[1]]
    row <- fit$statistics[fit$statistics$set == set, ]
    ours <- c(row$calibration_r, row$calibration_synchronicity, row$verification_r, row$verification_synchronicity,
              row$all_r, row$all_synchronicity, row$RE, row$CE)
    expect_identical(unname(shortest(ours)), sub('^"[A-Za-z]+": ', "", numbers))
  }
  expect_equal(fit$parameters$key, c("P1", "P2", "PC1", "P17"))
  expect_false(fit$stopped)
  expect_true(is.na(fit$expected_verification_r) || abs(fit$expected_verification_r) <= 1)
  again <- arbolab_run(f("sample.par"), f("site1950.cli"), f("sample.crn"), 1999, latitude = 55, tuned = fit$tuned)
  expect_identical(again$r, fit$run$r)
})

test_that("Ctrl-C stops a calibration and keeps the best set so far", {
  skip_on_os("windows")
  out <- tempfile()
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(arbolab)",
    "x <- function(f) system.file('extdata', f, package = 'arbolab')",
    "climate <- read.csv(x('sample-climate.csv'))",
    "cat('started\\n')",
    "fit <- withCallingHandlers(",
    "  arbolab_calibrate(x('sample.par'), climate, x('sample.crn'), 1959, latitude = 55, verification = 'none',",
    "                    budget = 1e5, threads = 1),",
    "  warning = function(w) { cat('warning:', conditionMessage(w), '\\n'); invokeRestart('muffleWarning') })",
    "cat('stopped', fit$stopped, fit$summary$runs < 1e5, length(fit$tuned), is.finite(fit$run$r), '\\n')"), script)
  # Started as a job of its own (set -m): a background command of a shell
  # without job control ignores Ctrl-C.
  rscript <- file.path(R.home("bin"), "Rscript")
  pid <- system(paste0("bash -c ", shQuote(paste0("set -m; R_LIBS=", shQuote(paste(.libPaths(), collapse = ":")), " ",
                                                   shQuote(rscript), " ", shQuote(script), " > ", shQuote(out),
                                                   " 2>&1 & echo $!"))), intern = TRUE)
  for (i in 1:200) if (file.exists(out) && any(grepl("^started", readLines(out, warn = FALSE)))) break else Sys.sleep(0.1)
  Sys.sleep(1.5)
  tools::pskill(as.integer(pid), tools::SIGINT)
  for (i in 1:600) if (any(grepl("^stopped", readLines(out, warn = FALSE)))) break else Sys.sleep(0.1)
  lines <- readLines(out, warn = FALSE)
  expect_true("warning: calibration interrupted: the best set so far " %in% lines)
  expect_true("stopped TRUE TRUE 21 TRUE " %in% lines)
})

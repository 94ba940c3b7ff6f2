# The sample with a fit that moves every free bar (full, no folds), and with
# the default method and its cross-validation; a real site the same way.
calibrations <- list(
  "sample, full" = list(site = "sample", cli = c("--method", "full", "--folds", "0"), method = "full", folds = 0),
  "sample, sparse" = list(site = "sample", cli = c("--folds", "2"), method = NULL, folds = 2),
  "wa146, sparse" = list(site = "wa146-early", cli = c("--folds", "2"), method = NULL, folds = 2))

for (case in names(calibrations)) test_that(paste("a calibration equals arbolab-cli's with the same seed, threads and budget:", case), {
  skip_without_cli()
  k <- calibrations[[case]]
  d <- sample_site()
  f <- function(x) file.path(d, x)
  site <- if (k$site == "sample") {
    list(climate = f("site1950.cli"), chronology = f("sample.crn"), latitude = "55.0", end_year = 1999L,
         calibration = c(1950L, 1979L))
  } else {
    dev_site(k$site)
  }
  report <- tempfile(fileext = ".json")
  done <- cli("calibrate", "--parameters", f("sample.par"), "--climate", site$climate, "--chronology",
              site$chronology, "--latitude", site$latitude, "--end-year", site$end_year, "--budget", "300",
              "--seed", "7", "--threads", "2", "--free", "P1,P2,P17,PC1", "--calibration",
              paste(site$calibration, collapse = "-"), "--report", report, k$cli)
  expect_equal(done$status, 0L)
  latitude <- as.numeric(site$latitude)
  fit <- arbolab_calibrate(f("sample.par"), site$climate, site$chronology, site$end_year, latitude = latitude,
                           calibration = site$calibration, free = c("P1", "P2", "P17", "PC1"), budget = 300,
                           seed = 7, threads = 2, method = k$method, folds = k$folds)
  # The summary as printed (but for the seconds) and r over all years, to the last digit.
  out <- grep("^arbolab-cli:", done$out, value = TRUE, invert = TRUE)
  summary <- strsplit(fit$text, "\n")[[1]]
  expect_identical(sub(" in [0-9.]+ s", "", summary), sub(" in [0-9.]+ s", "", out[seq_along(summary)]))
  expect_true(paste("correlation (all years):", shortest(fit$run$r)) %in% out)
  # The tuned set: the same keys, and the values printed run to the same r.
  printed <- strsplit(sub("^tuned: ", "", grep("^tuned: ", out, value = TRUE)), " ")[[1]]
  expect_identical(names(fit$tuned), sub("=.*", "", printed))
  typed <- stats::setNames(as.numeric(sub(".*=", "", printed)), names(fit$tuned))
  expect_identical(arbolab_run(f("sample.par"), site$climate, site$chronology, site$end_year, latitude = latitude,
                               tuned = typed, daily = FALSE)$r, fit$run$r)
  # The expected verification r, every statistic and the parameters' best values of the JSON report.
  json <- paste(readLines(report), collapse = "\n")
  expected <- sub('^"expected_verification_r": ', "", regmatches(json, regexpr('"expected_verification_r": [^,]+', json)))
  if (k$folds > 0) expect_identical(shortest(fit$expected_verification_r), expected)
  else expect_true(is.na(fit$expected_verification_r) && expected == "null")
  for (set in c("start", "best")) {
    block <- regmatches(json, regexpr(paste0('"', set, '": \\{[^\n]*'), json))
    numbers <- regmatches(block, gregexpr('"(r|synchronicity|RE|CE)": [^,}]+', block))[[1]]
    row <- fit$statistics[fit$statistics$set == set, ]
    ours <- c(row$calibration_r, row$calibration_synchronicity, row$verification_r, row$verification_synchronicity,
              row$all_r, row$all_synchronicity, row$RE, row$CE)
    expect_identical(unname(shortest(ours)), sub('^"[A-Za-z]+": ', "", numbers))
  }
  best <- regmatches(json, gregexpr('"best": [-0-9.e]+', json))[[1]]
  expect_identical(unname(shortest(fit$parameters$best)), sub('"best": ', "", best))
  expect_equal(fit$parameters$key, c("P1", "P2", "PC1", "P17"))
  expect_false(fit$stopped)
  again <- arbolab_run(f("sample.par"), site$climate, site$chronology, site$end_year, latitude = latitude,
                       tuned = fit$tuned, daily = FALSE)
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
    "                    budget = 1e5, folds = 0, threads = 1),",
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
  # Every tuned value: the 21 but the three soil-thaw ones, which act only with soil melting.
  expect_true("stopped TRUE TRUE 18 TRUE " %in% lines)
})

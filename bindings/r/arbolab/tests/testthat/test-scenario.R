test_that("arbolab_scenario gives the command's scenarios.csv to the last digit", {
  skip_without_cli()
  sample <- file.path(source_dir, "data", "sample")
  s <- arbolab_scenario(file.path(sample, "sample.par"), file.path(sample, "site1950.cli"),
                        file.path(sample, "sample.crn"), end_year = 1999, latitude = 55.0,
                        delta_t = c(-1, 0, 2), precip_factor = c(0.8, 1), tuned = c(P1 = 5))
  out <- tempfile("scen")
  done <- cli("scenario", "--parameters", file.path(sample, "sample.par"), "--climate", file.path(sample, "site1950.cli"),
              "--chronology", file.path(sample, "sample.crn"), "--end-year", "1999", "--latitude", "55.0",
              "--delta-t=-1,0,2", "--precip-factor", "0.8,1", "--tuned", "P1=5", "--out", out)
  expect_equal(done$status, 0L)
  csv <- read.csv(file.path(out, "scenarios.csv"), stringsAsFactors = FALSE)
  expect_identical(s$figure, csv$figure)
  expect_identical(s$delta_t, as.double(csv$delta_t))
  expect_identical(is.na(s$value), is.na(csv$value))
  expect_identical(s$value[!is.na(s$value)], csv$value[!is.na(csv$value)])
})

test_that("an ensemble gives bands, and bad settings are one sentence", {
  s <- arbolab_scenario(extdata("sample.par"), extdata("sample-climate.csv"), extdata("sample.crn"), end_year = 1959, latitude = 55,
                        delta_t = c(0, 2), ensemble = data.frame(P1 = c(5, 7), P22 = c(NA, 100)))
  expect_identical(tail(names(s), 4), c("sets", "low", "median", "high"))
  expect_equal(s$low[s$figure == "relative_growth" & s$delta_t == 0], 1)
  expect_error(arbolab_scenario(extdata("sample.par"), extdata("sample-climate.csv"), extdata("sample.crn"),
                                end_year = 1959, latitude = 55, precip_factor = 0),
               "The precipitation factor 0 must be above 0: it multiplies each day's precipitation", fixed = TRUE)
})

# P1 fitted within 4..6 and P22 within 100..130; P2 not fitted.
calibration_report <- '{"parameters": [
  {"key": "P1", "best": 5, "low": 4, "high": 6, "freed": true},
  {"key": "P22", "best": 110, "low": 100, "high": 130, "freed": true},
  {"key": "P2", "best": 0.5, "freed": false}]}'

sample_args <- function() {
  sample <- file.path(source_dir, "data", "sample")
  list(par = file.path(sample, "sample.par"), cli = file.path(sample, "site1950.cli"), crn = file.path(sample, "sample.crn"))
}

test_that("a calibration's JSON report as the ensemble gives the command's bands to the last digit", {
  skip_without_cli()
  a <- sample_args()
  report <- tempfile(fileext = ".json")
  writeLines(calibration_report, report)
  s <- arbolab_scenario(a$par, a$cli, a$crn, end_year = 1999, latitude = 55, delta_t = c(0, 2), ensemble = report,
                        ensemble_sets = 9, seed = 5, threads = 2)
  out <- tempfile("scen")
  done <- cli("scenario", "--parameters", a$par, "--climate", a$cli, "--chronology", a$crn, "--end-year", "1999",
              "--latitude", "55.0", "--delta-t", "0,2", "--ensemble", report, "--ensemble-sets", "9", "--seed", "5",
              "--out", out)
  expect_equal(done$status, 0L)
  csv <- read.csv(file.path(out, "scenarios.csv"), stringsAsFactors = FALSE)
  expect_identical(s$figure, csv$figure)
  for (k in c("value", "low", "median", "high")) {
    expect_identical(is.na(s[[k]]), is.na(csv[[k]]), info = k)
    expect_identical(s[[k]][!is.na(s[[k]])], csv[[k]][!is.na(csv[[k]])], info = k)
  }
  expect_true(all(s$sets == 9))
  expect_error(arbolab_scenario(a$par, a$cli, a$crn, end_year = 1999, latitude = 55, ensemble = report, ensemble_sets = 0),
               "ensemble_sets must be from 1 to 100000, not 0", fixed = TRUE)
  bad <- tempfile(fileext = ".json")
  writeLines('{"runs": 3}', bad)
  expect_error(arbolab_scenario(a$par, a$cli, a$crn, end_year = 1999, latitude = 55, ensemble = bad),
               "is not the JSON report of a calibration", fixed = TRUE)
  expect_error(arbolab_scenario(a$par, a$cli, a$crn, end_year = 1999, latitude = 55, months = "6-13"),
               "The month 13 of months is not a month", fixed = TRUE)
})

test_that("arbolab_sensitivity gives the command's sensitivity.csv to the last digit", {
  skip_without_cli()
  a <- sample_args()
  s <- arbolab_sensitivity(a$par, a$cli, a$crn, end_year = 1999, latitude = 55, free = c("P1", "P22", "P4"),
                           trajectories = 6, sobol = 8, seed = 3, range = 0.5, tuned = c(P1 = 5), threads = 2)
  out <- tempfile("sens")
  done <- cli("sensitivity", "--parameters", a$par, "--climate", a$cli, "--chronology", a$crn, "--end-year", "1999",
              "--latitude", "55.0", "--free", "P1,P22,P4", "--trajectories", "6", "--sobol", "8", "--seed", "3",
              "--range", "0.5", "--tuned", "P1=5", "--out", out)
  expect_equal(done$status, 0L)
  csv <- read.csv(file.path(out, "sensitivity.csv"), stringsAsFactors = FALSE)
  expect_equal(nrow(csv), 45L)
  for (k in c("method", "output", "key", "statistic")) expect_identical(s[[k]], csv[[k]], info = k)
  expect_identical(is.na(s$value), is.na(csv$value))
  expect_identical(s$value[!is.na(s$value)], csv$value[!is.na(csv$value)])
  for (case in list(list(list(free = "Q5"), 'free names "Q5", which is not a parameter key'),
                    list(list(trajectories = 1), "trajectories must be from 2 to 100000, not 1"),
                    list(list(range = 0), "range must be above 0 and at most 1"),
                    list(list(threads = 100000), "threads must be a whole number from 1 to 1024, not 100000")))
    expect_error(do.call(arbolab_sensitivity, c(list(a$par, a$cli, a$crn, end_year = 1999, latitude = 55), case[[1]])),
                 case[[2]], fixed = TRUE)
})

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

test_that("the core's further settings reach the chronology and the calibration by name", {
  skip_without_cli()
  file <- file.path(source_dir, "tests", "data", "rwl", "co021.rwl")
  out <- tempfile(fileext = ".crn")
  expect_equal(cli("import-chronology", file, "--out", out, "--chronology-type", "residual")$status, 0L)
  written <- read.table(out, colClasses = c("integer", "character", "integer"))
  crn <- build_chronology(file, chronology_type = "residual")
  expect_identical(crn$year, written$V1)
  expect_identical(unname(shortest(crn$index)), written$V2)
  expect_false(identical(crn$index, build_chronology(file)$index))

  dir <- sample_site()
  f <- function(x) file.path(dir, x)
  common <- c("--budget", "300", "--seed", "7", "--threads", "2", "--free", "P1,P2,P17,PC1", "--calibration", "1950-1979")
  done <- cli("calibrate", "--parameters", f("sample.par"), "--climate", f("site1950.cli"), "--chronology",
              f("sample.crn"), "--latitude", "55.0", "--end-year", "1999", common, "--decision", "none")
  expect_equal(done$status, 0L)
  fit <- function(...) arbolab_calibrate(f("sample.par"), f("site1950.cli"), f("sample.crn"), 1999, latitude = 55,
                                         calibration = c(1950, 1979), free = c("P1", "P2", "P17", "PC1"),
                                         budget = 300, seed = 7, threads = 2, ...)
  none <- fit(decision = "none")
  expect_true(paste0("correlation (all years): ", shortest(none$run$r)) %in% done$out)
  expect_false(identical(none$run$r, fit()$run$r))
})

test_that("a bad further setting is refused naming its argument", {
  file <- extdata("wa082.rwl")
  skip_if(!nzchar(file))
  expect_error(build_chronology(file, chronology_type = "wavelet"), "^chronology_type: .*not \"wavelet\"")
  expect_error(build_chronology(file, rbar = TRUE), "rbar must be a text or a number")
  expect_error(build_chronology(file, eps_n = factor("trees")), "eps_n is a factor")
  skip_without_cli()
  dir <- sample_site()
  f <- function(x) file.path(dir, x)
  expect_error(arbolab_run(f("sample.par"), f("site1950.cli"), f("sample.crn"), 1999, latitude = 55, lapse_rate = 99),
               "^lapse_rate \"99\"")
  expect_error(arbolab_calibrate(f("sample.par"), f("site1950.cli"), f("sample.crn"), 1999, latitude = 55,
                                 budget = 10, folds = 0, decision = "maybe"), "decision \"maybe\" is not cv, significant or none")
})

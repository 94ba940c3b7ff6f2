test_that("errors from bad input reach R with arbolab-cli's text", {
  skip_without_cli()
  d <- sample_site()
  f <- function(x) file.path(d, x)
  writeLines(c("1950 1.0", "1951 x"), f("bad.crn"))
  cases <- list(
    list(f("none.par"), f("site1950.cli"), f("sample.crn"), "1999"),
    list(f("sample.par"), f("site1950.cli"), f("none.crn"), "1999"),
    list(f("sample.par"), f("site1950.cli"), f("bad.crn"), "1999"),
    list(f("sample.par"), f("site1950.cli"), f("sample.crn"), "1950"),
    list(f("sample.par"), f("site1950.cli"), f("sample.crn"), "2060"))
  for (k in cases) {
    done <- cli("run", "--parameters", k[[1]], "--climate", k[[2]], "--chronology", k[[3]], "--latitude", "55.0",
                "--end-year", k[[4]])
    expect_equal(done$status, 1L)
    message <- tryCatch({
      arbolab_run(k[[1]], k[[2]], k[[3]], as.integer(k[[4]]), latitude = 55)
      ""
    }, error = conditionMessage)
    expect_identical(paste0("arbolab-cli: ", message), paste(done$out, collapse = "\n"))  # a message of two lines is two lines of output
  }
})

test_that("data frames that cannot make a run are errors naming what is wrong", {
  days <- seq(as.Date("1950-01-01"), as.Date("1951-12-31"), by = "day")
  par <- extdata("sample.par")
  crn <- extdata("sample.crn")
  expect_error(arbolab_run(par, data.frame(date = days, prcp = 0), crn, 1951, latitude = 55),
               "needs the columns date, prcp and tmean")
  expect_error(arbolab_run(par, data.frame(date = rev(days), tmean = 5, prcp = 0), crn, 1951, latitude = 55),
               "dates out of order")
  p <- read_parameters(par)
  p$P31 <- NULL
  expect_error(arbolab_run(p, data.frame(date = days, tmean = 5, prcp = 0), crn, 1951, latitude = 55), "lack P31")
  expect_error(arbolab_run(par, data.frame(date = days, tmean = 5, prcp = 0), crn, 1951, latitude = 55,
                           tuned = c(P6 = 1)), 'Unknown parameter key "P6"')
  expect_error(read_climate(tempfile()), "Cannot")
})

test_that("bad settings are refused before any work, naming the argument", {
  par <- extdata("sample.par")
  crn <- extdata("sample.crn")
  days <- seq(as.Date("1950-01-01"), as.Date("1952-12-31"), by = "day")
  climate <- data.frame(date = days, tmean = 5, prcp = 1)
  cases <- list(
    list(list(latitude = 1000), 'latitude "1000" is not a latitude'),
    list(list(first_year = 1e10), "first_year 1e+10 is out of range"),
    list(list(first_year = factor(1950)), "first_year is a factor"),
    list(list(first_year = NA), "first_year must be whole numbers"),
    list(list(tuned = c(P1 = NaN)), "tuned: P1 is NaN, not a finite number"),
    list(list(tuned = c(P13 = 10000)), "P13=10000 is outside the span of P13"),
    list(list(threads = 100000), "threads must be a whole number from 1 to 1024, not 100000"),
    list(list(seed = -1), "seed must be one whole number from 0 to 2^53, not -1"),
    list(list(seed = NaN), "seed must be one whole number from 0 to 2^53, not NaN"),
    list(list(budget = 0), "budget must be one whole number from 1"),
    list(list(calibration = c(1952, 1950)), 'calibration "1952-1950" runs backwards'))
  for (k in cases) {
    arguments <- k[[1]]
    calibrating <- any(names(arguments) %in% c("threads", "seed", "budget", "calibration"))
    base <- if (calibrating) list(latitude = 55, budget = 10, folds = 0) else list(latitude = 55)
    call <- if (calibrating) arbolab_calibrate else arbolab_run
    base[names(arguments)] <- arguments
    expect_error(do.call(call, c(list(par, climate, crn, 1952), base)), k[[2]], fixed = TRUE)
  }
})

test_that("threads and seeds out of their range are refused before any work", {
  par <- extdata("sample.par")
  cli <- extdata("site1950.cli")
  crn <- extdata("sample.crn")
  for (threads in list(0, -1, 1025, 1e5, 2.5, NA, factor(4), "4"))
    expect_error(arbolab_calibrate(par, cli, crn, 1999, latitude = 55, budget = 10, threads = threads),
                 "^threads (must be a whole number from 1 to 1024|must be whole numbers|must be one whole number|is a factor)")
  for (seed in list(-1, 1e300, 0.5, NA, factor(7)))
    expect_error(arbolab_calibrate(par, cli, crn, 1999, latitude = 55, budget = 10, seed = seed),
                 "^seed (must be one whole number from 0 to 2\\^53|is a factor)")
})

# The package as an R user meets it: periods and chronologies in the forms R
# has, errors that name the argument at fault, short printed summaries, and
# one name for each argument.

# Two-sided p of r over n pairs for an even n - 2 (Abramowitz & Stegun 1964,
# 26.7.4): with t = r sqrt(v / (1 - r^2)), sin(theta) = r and
# cos^2(theta) = 1 - r^2 in the finite series.
p_of_r <- function(r, n) {
  v <- n - 2
  stopifnot(v %% 2 == 0)
  term <- 1
  total <- 1
  for (j in seq_len(v / 2 - 1)) {
    term <- term * (2 * j - 1) / (2 * j) * (1 - r^2)
    total <- total + term
  }
  1 - abs(r) * total
}

par <- extdata("sample.par")
crn <- extdata("sample.crn")
# The sample's per-year climate files of the repository, 1950-1969.
climate <- function() {
  skip_if(!nzchar(source_dir), "the repository is not given")
  file.path(source_dir, "data", "sample", "site1950.cli")
}

test_that("a chronology in every form R has runs as its file", {
  days <- climate()
  base <- arbolab_run(par, days, crn, 1969, latitude = 55, daily = FALSE)
  years <- base$yearly$year
  index <- base$yearly$observed
  forms <- list("a named numeric vector" = setNames(index, years),
                "a ts" = ts(index, start = years[1]),
                "a data.frame of year and index" = data.frame(year = years, index = index),
                "a dplR crn" = data.frame(std = index, row.names = years))
  for (what in names(forms))
    expect_identical(arbolab_run(par, days, forms[[what]], 1969, latitude = 55, daily = FALSE)$r, base$r, label = what)
})

test_that("periods as text, two years or the years themselves are one period", {
  days <- climate()
  periods <- function(calibration, verification) {
    m <- arbolab_calibrate(par, days, crn, 1969, latitude = 55, calibration = calibration, verification = verification,
                           method = "start", free = "P1", folds = 0, threads = 1)$summary
    c(m$calibration_first, m$calibration_last, m$verification_first, m$verification_last)
  }
  forms <- list(list("1950-1959", "1960-1969"), list(" 1950 - 1959 ", c(1960, 1969)), list(c(1950L, 1959L), 1960:1969))
  for (f in forms) expect_equal(periods(f[[1]], f[[2]]), c(1950, 1959, 1960, 1969), label = paste(f[[1]], collapse = " "))
  expect_true(is.na(periods("1950-1969", "none")[3]))
})

test_that("errors name the argument at fault", {
  days <- climate()
  cases <- list(
    list(list(first_year = 1e10), "first_year 1e+10 is out of range"),
    list(list(end_year = 1e10), "end_year 1e+10 is out of range"),
    list(list(first_year = 1950.5), "first_year must be whole numbers"),
    list(list(first_year = NA), "first_year must be whole numbers"),
    list(list(first_year = factor(1951)), "first_year is a factor, whose codes are not its values: give numbers"),
    list(list(end_year = "soon"), 'end_year "soon" is not a year'),
    list(list(latitude = NaN), "latitude must be one finite number"),
    list(list(tuned = c(P1 = NaN)), "tuned: P1 is NaN, not a finite number"),
    list(list(tuned = c(P1 = Inf)), "tuned: P1 is Inf, not a finite number"),
    list(list(tuned = list(P1 = factor(4))), "tuned: P1 is a factor"),
    list(list(parameters = modifyList(read_parameters(par), list(K3 = NaN))), "parameters: K3 is NaN, not a finite number"),
    list(list(detrend = factor("spline")), "detrend is a factor, whose codes are not its values: give text"),
    list(list(climate_units = "imperial"), 'climate_units: Unknown climate units "imperial"'),
    list(list(chronology = data.frame(year = factor(1950:1969), index = 1)), "The chronology's years is a factor"),
    list(list(chronology = c(1, 2, 3)), "chronology: a numeric vector needs the years as its names"),
    list(list(calibration = "1950to1959"), 'calibration "1950to1959" is not Y1-Y2'),
    list(list(calibration = c(1950, 1952, 1954)), "calibration must be two years"),
    list(list(verification = "later"), 'verification "later" is not Y1-Y2'),
    list(list(seed = -1), "seed must be one whole number from 0 to 2^53, not -1"),
    list(list(seed = 1.5), "seed must be one whole number"),
    list(list(budget = 0), "budget must be one whole number from 1"),
    list(list(threads = 2.5), "threads must be whole numbers"),
    list(list(method = factor("start")), "method is a factor"),
    list(list(climate = data.frame(date = as.Date("1950-01-01") + 0:729, tmean = factor(5), prcp = 0)),
         "climate: the column tmean is a factor"))
  for (k in cases) {
    call <- modifyList(list(parameters = par, climate = days, chronology = crn, end_year = 1969, latitude = 55,
                            method = "start", free = "P1", folds = 0, threads = 1), k[[1]])
    message <- tryCatch({
      do.call(arbolab_calibrate, call)
      "no error"
    }, error = conditionMessage)
    expect_true(startsWith(message, k[[2]]), label = paste(names(k[[1]]), "gives:", message))
  }
})

test_that("the core's sentences name arguments, not options", {
  days <- climate()
  c <- arbolab_calibrate(par, days, crn, 1969, latitude = 55, calibration = "1950-1959", method = "start",
                         free = c("P1", "P2"), folds = 0, threads = 1)
  expect_true(length(c$notes) > 0)
  expect_false(any(grepl("--", c$notes, fixed = TRUE)))
  expect_true(any(grepl("(free)", c$notes, fixed = TRUE)))
})

test_that("a run and a calibration print short summaries", {
  days <- climate()
  r <- arbolab_run(par, days, crn, 1969, latitude = 55)
  expect_s3_class(r, "arbolab_run")
  expect_equal(r$n, 20L)
  expect_equal(r$p, p_of_r(r$r, 20), tolerance = 1e-12)
  shown <- capture.output(print(r))
  expect_identical(shown, c(
    "arbolab run 1950-1969 (per-year climate files, year-index chronology, latitude 55)",
    sprintf("  r = %.3f (n = 20, p = %.3f), synchronicity %.1f %%", r$r, p_of_r(r$r, 20), r$synchronicity),
    "  yearly: 20 years; daily: 7305 days"))
  expect_identical(capture.output(r), shown)  # autoprinting: never the daily rows
  s <- summary(r)
  expect_equal(s$agreement$n, 20L)
  expect_equal(s$agreement$p, p_of_r(r$r, 20), tolerance = 1e-12)

  c <- arbolab_calibrate(par, days, crn, 1969, latitude = 55, calibration = c(1950, 1959), method = "start",
                         free = c("P1", "P2"), folds = 0, threads = 1)
  expect_s3_class(c, "arbolab_calibration")
  expect_s3_class(c$run, "arbolab_run")
  shown <- capture.output(c)
  expect_match(shown[1], "^arbolab calibration 1950-1959, verification 1960-1969: method start, ")
  best <- c$statistics[c$statistics$set == "best", ]
  a <- summary(c)$agreement
  expect_identical(rownames(a), c("calibration", "verification", "all years"))
  expect_equal(a$n, c(10, 10, 20))
  expect_equal(a$p[3], p_of_r(best$all_r, 20), tolerance = 1e-12)
  expect_true(any(grepl(sprintf("^all years +%.3f +20 +p = %.3f +%.1f %%$", best$all_r, p_of_r(best$all_r, 20),
                                best$all_synchronicity), shown)))
  expect_true("2 free: P1 6 -> 6, P2 14 -> 14" %in% shown)
  expect_true(length(shown) <= 12)
  # Many free parameters: the count, and only those the fit moved.
  c$parameters <- data.frame(key = paste0("P", 1:7), start = 1, best = c(rep(1, 5), 2.5, 0.5), low = 0, high = 3,
                             identifiable = TRUE)
  expect_true("7 free, 2 moved: P6 1 -> 2.5, P7 1 -> 0.5" %in% capture.output(c))
})

test_that("read_climate takes the names arbolab_run takes and warns of the old", {
  f <- extdata("sample-climate.csv")
  new <- read_climate(f, climate_units = "metric")
  expect_warning(old <- read_climate(f, units = "metric"),
                 "units = is now climate_units =, as arbolab_run() and arbolab_calibrate() call it", fixed = TRUE)
  expect_identical(new, old)
  expect_error(suppressWarnings(read_climate(f, climate_columns = "date=date", columns = "date=date")),
               "give climate_columns or columns, not both")
})

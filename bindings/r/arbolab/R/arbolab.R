# The package's functions: arguments checked and shaped here, the work done
# by Arbolab's C++ core (src/), the same code as arbolab-cli.

# Calls the core; its errors become R errors with the core's text alone.
.core <- function(fun, ...) {
  tryCatch(.Call(fun, ...), error = function(e) stop(conditionMessage(e), call. = FALSE))
}

# A number as arbolab-cli takes it typed: the shortest text that reads back.
.typed <- function(x, what) {
  if (is.null(x)) return("")
  if (is.character(x) && length(x) == 1) return(x)
  if (!is.numeric(x) || length(x) != 1 || is.na(x)) stop(what, " must be one number", call. = FALSE)
  .core("arbolab_number_text_", as.double(x))
}

.is_path <- function(x) is.character(x) && length(x) == 1

.whole <- function(x, what) {
  y <- suppressWarnings(as.numeric(x))
  if (anyNA(y) || any(y != round(y))) stop(what, " must be whole numbers", call. = FALSE)
  as.integer(y)
}

# One whole number within low..high, or an error that says so: no factor
# read as its code, no NA or fraction, no value cast into a C integer.
.bounded <- function(x, what, low, high, shown_high = format(high, scientific = FALSE)) {
  if (length(x) != 1 || is.factor(x) || !is.numeric(x) || is.na(x) || x != round(x) || x < low || x > high)
    stop(what, " must be a whole number from ", low, " to ", shown_high, ", not ",
         paste(format(x), collapse = " "), call. = FALSE)
  x
}

.named <- function(x, what) {
  if (is.null(x)) return(NULL)
  values <- unlist(x)
  if (!is.numeric(values) || is.null(names(values)) || any(names(values) == ""))
    stop(what, " must be named numbers, such as c(P1 = 4)", call. = FALSE)
  stats::setNames(as.double(values), names(values))
}

.parameters <- function(parameters) {
  if (.is_path(parameters)) return(path.expand(parameters))
  .named(parameters, "parameters")
}

.climate <- function(climate) {
  if (.is_path(climate)) return(path.expand(climate))
  if (!is.data.frame(climate) && !is.list(climate))
    stop("climate must be a file or a data.frame of date, prcp and tmean or tmax and tmin", call. = FALSE)
  if (is.null(climate$date))
    stop("The climate needs the columns date, prcp and tmean or both tmax and tmin", call. = FALSE)
  reals <- function(name) if (is.null(climate[[name]])) NULL else as.double(climate[[name]])
  list(date = as.integer(as.Date(climate$date)), tmean = reals("tmean"), tmax = reals("tmax"),
       tmin = reals("tmin"), prcp = reals("prcp"), latitude = attr(climate, "latitude"))
}

.chronology <- function(chronology) {
  if (.is_path(chronology)) return(path.expand(chronology))
  if (!is.data.frame(chronology))
    stop("chronology must be a file or a data.frame of year and index, or a dplR crn", call. = FALSE)
  if (all(c("year", "index") %in% names(chronology)))
    return(list(year = .whole(chronology$year, "The chronology's years"), index = as.double(chronology$index)))
  # A dplR crn: the years as row names, the chronology in the first column.
  list(year = .whole(rownames(chronology), "The chronology's years (its row names)"),
       index = as.double(chronology[[1]]))
}

# A CSV's columns by header name, as --climate-columns takes them: a named
# character vector (or list), c(date = "DATE", tmax = "TMAX"), or the text.
.climate_columns <- function(columns) {
  if (is.null(columns)) return("")
  if (!is.null(names(columns))) return(paste0(names(columns), "=", unlist(columns), collapse = ","))
  as.character(columns)
}

.site <- function(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                  soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns = NULL) {
  list(parameters = .parameters(parameters), climate = .climate(climate), chronology = .chronology(chronology),
       end_year = .typed(end_year, "end_year"), latitude = .typed(latitude, "latitude"),
       first_year = if (is.null(first_year)) NULL else .whole(first_year, "first_year"),
       tuned = .named(tuned, "tuned"), soil_melting = isTRUE(soil_melting), mean_rates = isTRUE(mean_rates),
       climate_units = if (is.null(climate_units)) "" else as.character(climate_units),
       climate_columns = .climate_columns(climate_columns),
       chronology_series = if (is.null(chronology_series)) "" else as.character(chronology_series),
       detrend = as.character(detrend), min_depth = .whole(min_depth, "min_depth"))
}

arbolab_run <- function(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                        tuned = NULL, climate_units = NULL, soil_melting = FALSE, mean_rates = FALSE,
                        chronology_series = NULL, detrend = "spline", min_depth = 3, daily = TRUE,
                        climate_columns = NULL) {
  site <- .site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns)
  .core("arbolab_run_", site, isTRUE(daily))
}

arbolab_calibrate <- function(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                              tuned = NULL, climate_units = NULL, calibration = NULL, verification = NULL,
                              free = NULL, budget = NULL, seed = 1, threads = NULL, soil_melting = FALSE,
                              mean_rates = FALSE, chronology_series = NULL, detrend = "spline", min_depth = 3,
                              algorithm = "gaco", method = NULL, folds = 5, climate_columns = NULL) {
  site <- .site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns)
  years <- function(x, what) {
    if (is.null(x)) return(NULL)
    if (length(x) != 2) stop(what, ' must be two years, c(first, last)', call. = FALSE)
    .whole(x, what)
  }
  none <- identical(verification, "none")
  options <- list(free = as.character(if (is.null(free)) character(0) else free),
                  calibration = years(calibration, "calibration"),
                  verification = if (none) NULL else years(verification, 'verification (or "none")'),
                  no_verification = none, budget = if (is.null(budget)) 12000 else as.double(budget),
                  # Doubles hold whole numbers exactly to 2^53: the seeds R can give.
                  seed = as.double(.bounded(seed, "seed", 0, 2^53, "2^53")),
                  threads = if (is.null(threads)) 0L else as.integer(.bounded(threads, "threads", 1, 1024)),
                  algorithm = as.character(algorithm),
                  method = if (is.null(method)) "" else as.character(method), folds = .whole(folds, "folds"))
  r <- .core("arbolab_calibrate_", site, options)
  if (r$interrupted) warning("calibration interrupted: the best set so far", call. = FALSE)
  expected <- r$expected_verification_r
  list(parameters = r$parameters, statistics = r$statistics,
       expected_verification_r = if (is.nan(expected)) NA_real_ else expected,
       tuned = r$tuned, run = r$run, summary = r$summary, stopped = r$stopped, text = r$text, notes = r$notes)
}

read_climate <- function(file, units = NULL, columns = NULL) {
  .core("arbolab_read_climate_", path.expand(file), if (is.null(units)) "" else as.character(units),
        .climate_columns(columns))
}

build_chronology <- function(rwl, detrend = "spline", min_depth = 3) {
  source <- if (.is_path(rwl)) {
    path.expand(rwl)
  } else if (is.data.frame(rwl)) {
    list(year = .whole(rownames(rwl), "The ring widths' years (their row names)"),
         widths = lapply(as.list(rwl), as.double))
  } else {
    stop("rwl must be a file or a dplR-style data.frame: years as row names, one column per series", call. = FALSE)
  }
  .core("arbolab_build_chronology_", source, as.character(detrend), .whole(min_depth, "min_depth"))
}

read_rwl <- function(file) .core("arbolab_read_rwl_", path.expand(file))

read_parameters <- function(file) .core("arbolab_read_parameters_", path.expand(file))

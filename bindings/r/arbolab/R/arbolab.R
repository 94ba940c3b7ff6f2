# The package's functions: arguments checked and shaped here, the work done
# by Arbolab's C++ core (src/), the same code as arbolab-cli.

# Calls the core; its errors become R errors with the core's text alone.
.core <- function(fun, ...) {
  tryCatch(.Call(fun, ...), error = function(e) stop(conditionMessage(e), call. = FALSE))
}

# A factor's codes are no numbers and its levels no choice of the user's:
# refused wherever a number or a text is meant.
.no_factor <- function(x, what) {
  if (is.factor(x))
    stop(what, " is a factor, whose codes are not its values: give ",
         if (all(grepl("^ *-?[0-9.]+ *$", levels(x)))) "numbers, as.numeric(as.character(x))" else "text, as.character(x)",
         call. = FALSE)
  x
}

# A number as arbolab-cli takes it typed: the shortest text that reads back.
.typed <- function(x, what) {
  if (is.null(x)) return("")
  .no_factor(x, what)
  if (is.character(x) && length(x) == 1) return(x)
  if (!is.numeric(x) || length(x) != 1 || !is.finite(x)) stop(what, " must be one finite number", call. = FALSE)
  .core("arbolab_number_text_", as.double(x))
}

# A year as typed: text as it is, a number whole and within R's integers.
.year_text <- function(x, what) {
  if (is.null(x) || is.character(x)) return(.typed(x, what))
  as.character(.whole(x, what, one = TRUE))
}

.is_path <- function(x) is.character(x) && length(x) == 1

# Whole numbers within R's integers; a fraction, NA or a value beyond
# 32 bits is refused, never rounded or made NA.
# Threads as the core takes them, 1 to 1024: 0 would mean every core, so a
# 0 given is refused here rather than taken for the default.
.threads <- function(x) {
  y <- .whole(x, "threads", one = TRUE)
  if (y < 1 || y > 1024) stop("threads must be a whole number from 1 to 1024, not ", y, call. = FALSE)
  y
}

.whole <- function(x, what, one = FALSE) {
  .no_factor(x, what)
  if (one && (length(x) != 1 || is.character(x))) stop(what, " must be one whole number", call. = FALSE)
  y <- suppressWarnings(as.numeric(x))
  if (anyNA(y) || any(!is.finite(y)) || any(y != round(y))) stop(what, " must be whole numbers", call. = FALSE)
  if (any(abs(y) > .Machine$integer.max))
    stop(what, " ", format(y[abs(y) > .Machine$integer.max][1]), " is out of range: it must lie within -",
         .Machine$integer.max, " to ", .Machine$integer.max, call. = FALSE)
  as.integer(y)
}

.text <- function(x, what) {
  if (is.null(x)) return("")
  as.character(.no_factor(x, what))
}

.named <- function(x, what) {
  if (is.null(x)) return(NULL)
  if (is.list(x)) for (k in names(x)) .no_factor(x[[k]], paste0(what, ": ", k))
  .no_factor(x, what)
  values <- unlist(x)
  if (!is.numeric(values) || is.null(names(values)) || any(names(values) == ""))
    stop(what, " must be named numbers, such as c(P1 = 4)", call. = FALSE)
  bad <- !is.finite(values)
  if (any(bad)) stop(what, ": ", names(values)[bad][1], " is ", format(values[bad][1]), ", not a finite number",
                     call. = FALSE)
  stats::setNames(as.double(values), names(values))
}

# A period as "1970-2000", c(1970, 2000) or the years themselves, 1970:2000.
.period <- function(x, what) {
  if (is.null(x)) return(NULL)
  .no_factor(x, what)
  if (is.character(x) && length(x) == 1) {
    m <- regmatches(x, regexec("^ *(-?[0-9]+) *- *(-?[0-9]+) *$", x))[[1]]
    if (length(m) != 3) stop(what, ' "', x, '" is not Y1-Y2: give "1970-2000" or c(1970, 2000)', call. = FALSE)
    return(.whole(m[2:3], what))
  }
  if (!is.numeric(x)) stop(what, ' must be "Y1-Y2" or two years, c(first, last)', call. = FALSE)
  y <- .whole(x, what)
  if (length(y) > 2 && all(diff(y) == 1)) return(range(y))  # 1970:2000
  if (length(y) != 2) stop(what, ' must be two years, c(first, last), or "Y1-Y2"', call. = FALSE)
  y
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
  reals <- function(name) {
    x <- climate[[name]]
    if (is.null(x)) return(NULL)
    .no_factor(x, paste("climate: the column", name))
    if (!is.numeric(x) && !all(is.na(x))) stop("climate: the column ", name, " must be numbers", call. = FALSE)
    as.double(x)
  }
  list(date = as.integer(as.Date(climate$date)), tmean = reals("tmean"), tmax = reals("tmax"),
       tmin = reals("tmin"), prcp = reals("prcp"), latitude = attr(climate, "latitude"))
}

.chronology <- function(chronology) {
  if (.is_path(chronology)) return(path.expand(chronology))
  .no_factor(chronology, "chronology")
  if (stats::is.ts(chronology))
    return(list(year = .whole(stats::time(chronology), "The chronology's years (its time)"),
                index = .index(as.numeric(chronology))))
  if (is.numeric(chronology) && is.null(dim(chronology))) {
    if (is.null(names(chronology)))
      stop("chronology: a numeric vector needs the years as its names, c(`1950` = 1.02, ...)", call. = FALSE)
    return(list(year = .whole(names(chronology), "The chronology's years (its names)"), index = .index(chronology)))
  }
  if (!is.data.frame(chronology))
    stop("chronology must be a file, a named numeric vector (names the years), a data.frame of year and index, ",
         "or a dplR crn", call. = FALSE)
  if (all(c("year", "index") %in% names(chronology)))
    return(list(year = .whole(chronology$year, "The chronology's years"), index = .index(chronology$index)))
  # A dplR crn: the years as row names, the chronology in the first column.
  list(year = .whole(rownames(chronology), "The chronology's years (its row names)"),
       index = .index(chronology[[1]]))
}

.index <- function(x) {
  .no_factor(x, "The chronology's index")
  if (!is.numeric(x)) stop("The chronology's index must be numbers", call. = FALSE)
  as.double(x)
}

# A CSV's columns by header name, as --climate-columns takes them: a named
# character vector (or list), c(date = "DATE", tmax = "TMAX"), or the text.
.climate_columns <- function(columns) {
  if (is.null(columns)) return("")
  .no_factor(columns, "climate_columns")
  if (!is.null(names(columns))) return(paste0(names(columns), "=", unlist(columns), collapse = ","))
  as.character(columns)
}

# Further settings of the core by name (the chronology's, the stand's
# climate, the calibration's decision and prior), each as typed: a text as
# it is, a number as its shortest text, several values joined by commas.
.more <- function(...) {
  given <- Filter(Negate(is.null), list(...))
  if (length(given) == 0) return(NULL)
  texts <- vapply(names(given), function(name) {
    x <- .no_factor(given[[name]], name)
    if (is.logical(x) || !(is.character(x) || is.numeric(x)) || length(x) < 1 || anyNA(x))
      stop(name, " must be a text or a number", call. = FALSE)
    if (is.character(x)) return(paste(x, collapse = ","))
    paste(vapply(x, .typed, "", what = name), collapse = ",")
  }, "")
  stats::setNames(texts, names(given))
}

.site <- function(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                  soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns = NULL,
                  more = NULL) {
  list(more = more, parameters = .parameters(parameters), climate = .climate(climate), chronology = .chronology(chronology),
       end_year = .year_text(end_year, "end_year"), latitude = .typed(latitude, "latitude"),
       first_year = if (is.null(first_year)) NULL else .whole(first_year, "first_year", one = TRUE),
       tuned = .named(tuned, "tuned"), soil_melting = isTRUE(soil_melting), mean_rates = isTRUE(mean_rates),
       climate_units = .text(climate_units, "climate_units"),
       climate_columns = .climate_columns(climate_columns),
       chronology_series = .text(chronology_series, "chronology_series"),
       detrend = .text(detrend, "detrend"), min_depth = .whole(min_depth, "min_depth", one = TRUE))
}

arbolab_run <- function(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                        tuned = NULL, climate_units = NULL, soil_melting = FALSE, mean_rates = FALSE,
                        chronology_series = NULL, detrend = "spline", min_depth = 3, daily = TRUE,
                        climate_columns = NULL, chronology_type = NULL, spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL,
                        zero_rings = NULL, pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL, lapse_rate = NULL) {
  site <- .site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                .more(chronology_type = chronology_type, spline_nyrs = spline_nyrs, rbar = rbar, eps_n = eps_n, tree_ids = tree_ids, zero_rings = zero_rings, pith_offsets = pith_offsets, stand_elevation = stand_elevation, station_elevation = station_elevation, lapse_rate = lapse_rate))
  .run_result(.core("arbolab_run_", site, isTRUE(daily)))
}

.run_result <- function(r) {
  r$p <- if (is.null(r$p) || is.nan(r$p)) NA_real_ else r$p
  structure(r, class = "arbolab_run")
}

arbolab_calibrate <- function(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                              tuned = NULL, climate_units = NULL, calibration = NULL, verification = NULL,
                              free = NULL, budget = NULL, seed = 1, threads = NULL, soil_melting = FALSE,
                              mean_rates = FALSE, chronology_series = NULL, detrend = "spline", min_depth = 3,
                              algorithm = "gaco", method = NULL, folds = 5, climate_columns = NULL,
                              chronology_type = NULL, spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL,
                              zero_rings = NULL, pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL, lapse_rate = NULL, decision = NULL, prior_width = NULL) {
  site <- .site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                .more(chronology_type = chronology_type, spline_nyrs = spline_nyrs, rbar = rbar, eps_n = eps_n, tree_ids = tree_ids, zero_rings = zero_rings, pith_offsets = pith_offsets, stand_elevation = stand_elevation, station_elevation = station_elevation, lapse_rate = lapse_rate, decision = decision, prior_width = prior_width))
  options <- .calibration_options(calibration, verification, free, budget, seed, threads, algorithm, method, folds)
  r <- .core("arbolab_calibrate_", site, options)
  if (r$interrupted) warning("calibration interrupted: the best set so far", call. = FALSE)
  expected <- r$expected_verification_r
  structure(list(parameters = r$parameters, statistics = r$statistics,
                 expected_verification_r = if (is.nan(expected)) NA_real_ else expected,
                 tuned = r$tuned, run = .run_result(r$run), summary = r$summary, stopped = r$stopped, text = r$text,
                 notes = r$notes), class = "arbolab_calibration")
}

# The search's settings as the core takes them, each checked under its argument's name.
.calibration_options <- function(calibration, verification, free, budget, seed, threads, algorithm, method, folds) {
  none <- is.character(verification) && length(verification) == 1 && trimws(verification) == "none"
  list(free = if (is.null(free)) character(0) else .text(free, "free"),
       calibration = .period(calibration, "calibration"),
       verification = if (none) NULL else .period(verification, "verification"),
       no_verification = none, budget = if (is.null(budget)) 150000 else .count(budget, "budget"),
       seed = .seed(seed), threads = .threads_or_all(threads),
       algorithm = .text(algorithm, "algorithm"), method = .text(method, "method"),
       folds = .whole(folds, "folds", one = TRUE))
}

arbolab_pseudo_proxy <- function(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                                 tuned = NULL, climate_units = NULL, calibration = NULL, verification = NULL,
                                 free = NULL, budget = NULL, seed = 1, threads = NULL, cases = 20, moved = 4,
                                 move = NULL, noise_r = NULL, persistence = 0.4, both_halves = FALSE,
                                 free_moved = FALSE, start_at_truth = FALSE, study_seed = 1, soil_melting = FALSE, mean_rates = FALSE,
                                 chronology_series = NULL, detrend = "spline", min_depth = 3, algorithm = "gaco",
                                 method = NULL, folds = 5, climate_columns = NULL, chronology_type = NULL,
                                 spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL, zero_rings = NULL,
                                 pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL,
                                 lapse_rate = NULL, decision = NULL, prior_width = NULL) {
  site <- .site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                .more(chronology_type = chronology_type, spline_nyrs = spline_nyrs, rbar = rbar, eps_n = eps_n,
                      tree_ids = tree_ids, zero_rings = zero_rings, pith_offsets = pith_offsets,
                      stand_elevation = stand_elevation, station_elevation = station_elevation, lapse_rate = lapse_rate,
                      decision = decision, prior_width = prior_width))
  if (length(free) == 1 && is.character(free) && grepl(",", free)) free <- trimws(strsplit(free, ",", fixed = TRUE)[[1]])
  options <- .calibration_options(calibration, verification, free, budget, seed, threads, algorithm, method, folds)
  .no_factor(move, "move")
  if (!is.null(move) && !is.character(move)) stop("move must name parameter keys, such as c(\"P1\", \"P22\")", call. = FALSE)
  if (length(move) == 1 && grepl(",", move)) move <- trimws(strsplit(move, ",", fixed = TRUE)[[1]])
  study <- list(cases = .whole(cases, "cases", one = TRUE), moved = .whole(moved, "moved", one = TRUE),
                move = as.character(move), noise_r = if (is.null(noise_r)) 0 else .number(noise_r, "noise_r"),
                persistence = .number(persistence, "persistence"), both_halves = .flag(both_halves, "both_halves"),
                free_moved = .flag(free_moved, "free_moved"),
                start_at_truth = .flag(start_at_truth, "start_at_truth"), study_seed = .seed(study_seed, "study_seed"))
  r <- .core("arbolab_pseudo_proxy_", site, options, study)
  if (r$interrupted) warning("pseudo-proxy study interrupted: the cases finished so far", call. = FALSE)
  structure(list(summary = r$summary, parameters = r$parameters, cases = r$cases, stopped = r$stopped, text = r$text,
                 site = r$site), class = "arbolab_pseudo_proxy")
}

# One finite number for the argument `what` (its bounds are the core's).
.number <- function(x, what) {
  .no_factor(x, what)
  if (!is.numeric(x) || length(x) != 1 || !is.finite(x)) stop(what, " must be one finite number", call. = FALSE)
  as.double(x)
}

.flag <- function(x, what) {
  if (!is.logical(x) || length(x) != 1 || is.na(x)) stop(what, " must be TRUE or FALSE", call. = FALSE)
  x
}

# A count as R gives it, a double: whole, at least 1 and exact.
.count <- function(x, what) {
  .no_factor(x, what)
  if (!is.numeric(x) || length(x) != 1 || !is.finite(x) || x != round(x) || x < 1 || x > 2^53)
    stop(what, " must be one whole number from 1", call. = FALSE)
  as.double(x)
}

# A seed is 64 bits unsigned; an R number holds whole numbers exactly to 2^53.
.seed <- function(x, what = "seed") {
  .no_factor(x, what)
  if (!is.numeric(x) || length(x) != 1 || !is.finite(x) || x != round(x) || x < 0 || x > 2^53)
    stop(what, " must be one whole number from 0 to 2^53, not ", format(x), call. = FALSE)
  as.double(x)
}

# An argument given under the name it had before, with a warning.
.renamed <- function(old, new, value, given) {
  if (is.null(given)) return(value)
  warning(old, " = is now ", new, " =, as arbolab_run() and arbolab_calibrate() call it; ", old, " = will go",
          call. = FALSE)
  if (!is.null(value)) stop("give ", new, " or ", old, ", not both", call. = FALSE)
  given
}

arbolab_scenario <- function(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                             tuned = NULL, climate_units = NULL, delta_t = 0, precip_factor = 1, months = NULL,
                             ensemble = NULL, ensemble_sets = 200, seed = 1, threads = NULL,
                             soil_melting = FALSE, mean_rates = FALSE,
                             chronology_series = NULL, detrend = "spline", min_depth = 3, climate_columns = NULL,
                             chronology_type = NULL, spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL,
                             zero_rings = NULL, pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL, lapse_rate = NULL) {
  site <- .site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                .more(chronology_type = chronology_type, spline_nyrs = spline_nyrs, rbar = rbar, eps_n = eps_n, tree_ids = tree_ids, zero_rings = zero_rings, pith_offsets = pith_offsets, stand_elevation = stand_elevation, station_elevation = station_elevation, lapse_rate = lapse_rate))
  # A path: a CSV of sets or a calibration's JSON report, read as the command reads it.
  file <- if (is.character(ensemble)) {
    if (length(ensemble) != 1 || is.na(ensemble)) stop("ensemble must be one path, a list of sets or a data.frame", call. = FALSE)
    path.expand(ensemble)
  } else ""
  sets <- if (is.null(ensemble) || nzchar(file)) list() else if (is.data.frame(ensemble)) {
    lapply(seq_len(nrow(ensemble)), function(i) {
      row <- unlist(ensemble[i, , drop = FALSE])
      .named(row[!is.na(row)], "ensemble")
    })
  } else {
    lapply(ensemble, .named, what = "ensemble")
  }
  options <- list(delta_t = as.double(delta_t), precip_factor = as.double(precip_factor),
                  months = if (is.null(months)) "" else as.character(months), ensemble = sets,
                  ensemble_file = file, ensemble_sets = .bounded(ensemble_sets, "ensemble_sets", 1, 100000),
                  seed = .seed(seed), threads = .threads_or_all(threads))
  .core("arbolab_scenario_", site, options)
}

# One whole number within low..high for the argument `what`.
.bounded <- function(x, what, low, high) {
  v <- .whole(x, what, one = TRUE)
  if (v < low || v > high)
    stop(what, " must be from ", format(low, scientific = FALSE), " to ", format(high, scientific = FALSE), ", not ",
         format(v, scientific = FALSE), call. = FALSE)
  v
}

# NULL: every core (0 for the core).
.threads_or_all <- function(threads) if (is.null(threads)) 0L else .threads(threads)

arbolab_sensitivity <- function(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                                tuned = NULL, climate_units = NULL, free = NULL, range = 1, trajectories = 20,
                                sobol = 0, seed = 1, threads = NULL, soil_melting = FALSE, mean_rates = FALSE,
                                chronology_series = NULL, detrend = "spline", min_depth = 3,
                                climate_columns = NULL, chronology_type = NULL, spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL,
                                zero_rings = NULL, pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL, lapse_rate = NULL) {
  site <- .site(parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units,
                soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns,
                .more(chronology_type = chronology_type, spline_nyrs = spline_nyrs, rbar = rbar, eps_n = eps_n, tree_ids = tree_ids, zero_rings = zero_rings, pith_offsets = pith_offsets, stand_elevation = stand_elevation, station_elevation = station_elevation, lapse_rate = lapse_rate))
  .no_factor(free, "free")
  if (!is.null(free) && !is.character(free)) stop("free must name parameter keys, such as c(\"P1\", \"P22\")", call. = FALSE)
  if (length(free) == 1 && grepl(",", free)) free <- trimws(strsplit(free, ",", fixed = TRUE)[[1]])
  if (length(range) != 1 || !is.numeric(range) || !is.finite(range))
    stop("range must be one number above 0 and at most 1", call. = FALSE)
  options <- list(free = as.character(free), range = as.double(range),
                  trajectories = .bounded(trajectories, "trajectories", 2, 100000),
                  sobol = .bounded(sobol, "sobol", 0, 1000000), seed = .seed(seed), threads = .threads_or_all(threads))
  .core("arbolab_sensitivity_", site, options)
}

read_climate <- function(file, climate_units = NULL, climate_columns = NULL, units = NULL, columns = NULL) {
  climate_units <- .renamed("units", "climate_units", climate_units, units)
  climate_columns <- .renamed("columns", "climate_columns", climate_columns, columns)
  .core("arbolab_read_climate_", path.expand(file), .text(climate_units, "climate_units"),
        .climate_columns(climate_columns))
}

build_chronology <- function(rwl, detrend = "spline", min_depth = 3, chronology_type = NULL, spline_nyrs = NULL, rbar = NULL, eps_n = NULL,
                             tree_ids = NULL, zero_rings = NULL, pith_offsets = NULL) {
  source <- if (.is_path(rwl)) {
    path.expand(rwl)
  } else if (is.data.frame(rwl)) {
    list(year = .whole(rownames(rwl), "The ring widths' years (their row names)"),
         widths = lapply(as.list(rwl), as.double))
  } else {
    stop("rwl must be a file or a dplR-style data.frame: years as row names, one column per series", call. = FALSE)
  }
  .core("arbolab_build_chronology_", source, .text(detrend, "detrend"), .whole(min_depth, "min_depth", one = TRUE),
        .more(chronology_type = chronology_type, spline_nyrs = spline_nyrs, rbar = rbar, eps_n = eps_n, tree_ids = tree_ids, zero_rings = zero_rings, pith_offsets = pith_offsets))
}

read_rwl <- function(file) .core("arbolab_read_rwl_", path.expand(file))

read_parameters <- function(file) .core("arbolab_read_parameters_", path.expand(file))

\name{arbolab_scenario}
\alias{arbolab_scenario}
\title{Run a site under climate scenarios made from its own daily record}
\description{
Runs the site for every combination of a temperature shift and a
precipitation factor applied to its own daily record (delta change), as
\code{arbolab-cli scenario} does, without writing any file. The baseline,
a shift of 0 with a factor of 1, is added where the lists lack it.
}
\usage{
arbolab_scenario(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                 tuned = NULL, climate_units = NULL, delta_t = 0, precip_factor = 1, months = NULL,
                 ensemble = NULL, ensemble_sets = 200, seed = 1, threads = NULL,
                 soil_melting = FALSE, mean_rates = FALSE,
                 chronology_series = NULL, detrend = "spline", min_depth = 3, climate_columns = NULL,
                 chronology_type = NULL, spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL,
                 zero_rings = NULL, pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL,
                 lapse_rate = NULL)
}
\arguments{
  \item{parameters, climate, chronology, end_year, latitude, first_year, tuned,
    climate_units, soil_melting, mean_rates, chronology_series, detrend,
    min_depth, climate_columns, chronology_type, spline_nyrs, rbar, eps_n, tree_ids, zero_rings,
    pith_offsets, stand_elevation, station_elevation, lapse_rate}{as for \code{\link{arbolab_run}}.}
  \item{delta_t}{shifts of every day's temperature, degrees C.}
  \item{precip_factor}{factors of every day's precipitation, above 0.}
  \item{months}{the months the deltas apply to, such as \code{"6-8"},
    \code{"12-2"} or \code{"7"}; \code{NULL}: the whole year.}
  \item{ensemble}{further parameter sets: a list of named numeric vectors of
    tuned values (on top of \code{tuned}), or a data.frame whose columns are
    parameter keys and whose rows are sets (\code{NA} keeps the site's value).
    Each figure then gets \code{low}, \code{median} and \code{high}, the 5,
    50 and 95 \% quantiles over the sets. Or a path, read as
    \code{arbolab-cli scenario --ensemble} reads it: a CSV of sets, or a
    calibration's JSON report (\code{arbolab-cli calibrate --report}),
    whose ranges \code{ensemble_sets} sets are drawn within.}
  \item{ensemble_sets}{the sets drawn within a calibration report's ranges,
    1 to 100000.}
  \item{seed}{seed of those draws: the same seed gives the command's sets.}
  \item{threads}{threads; \code{NULL}: every core.}
}
\value{
A data.frame with one row per scenario and figure: \code{delta_t},
\code{precip_factor}, \code{months}, \code{figure}, \code{value}, and with an
ensemble \code{sets}, \code{low}, \code{median}, \code{high}. The figures are
\code{r}, \code{mean_growth}, \code{relative_growth} (against the baseline of
the same set), \code{season_start}, \code{season_end}, \code{season_length}
(days), \code{share_temperature_limited}, \code{share_too_dry},
\code{share_too_wet} (of the growth-season days), \code{index_sd},
\code{mean_sensitivity} and \code{month_MM_<class>}, per month the share of
its days limited by temperature, too dry, too wet, in the season otherwise,
or outside it.
}
\references{
Maraun, D. (2016). Bias correcting climate change simulations - a critical
review. Current Climate Change Reports 2, 211-220.
}
\examples{
par <- system.file("extdata", "sample.par", package = "arbolab")
crn <- system.file("extdata", "sample.crn", package = "arbolab")
cli <- system.file("extdata", "sample-climate.csv", package = "arbolab")
s <- arbolab_scenario(par, cli, crn, end_year = 1959, latitude = 55,
                      delta_t = c(0, 2), precip_factor = c(0.8, 1))
s[s$figure == "relative_growth", ]
}

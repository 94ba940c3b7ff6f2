\name{arbolab_sensitivity}
\alias{arbolab_sensitivity}
\title{How much a site's answer hangs on each of its parameters}
\description{
Measures, as \code{arbolab-cli sensitivity} does and without writing any
file, the elementary effects (Morris 1991, radial design of Campolongo et al.
2007) of r, the growth relative to the site's set and the season length to
each parameter over its trackbar span, and with \code{sobol} the first-order
and total Sobol' indices (Saltelli et al. 2010).
}
\usage{
arbolab_sensitivity(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                    tuned = NULL, climate_units = NULL, free = NULL, range = 1, trajectories = 20,
                    sobol = 0, seed = 1, threads = NULL, soil_melting = FALSE, mean_rates = FALSE,
                    chronology_series = NULL, detrend = "spline", min_depth = 3,
                    climate_columns = NULL,
                    chronology_type = NULL, spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL,
                    zero_rings = NULL, pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL,
                    lapse_rate = NULL)
}
\arguments{
  \item{parameters, climate, chronology, end_year, latitude, first_year, tuned,
    climate_units, soil_melting, mean_rates, chronology_series, detrend,
    min_depth, climate_columns, chronology_type, spline_nyrs, rbar, eps_n, tree_ids, zero_rings,
    pith_offsets, stand_elevation, station_elevation, lapse_rate}{as for \code{\link{arbolab_run}}.}
  \item{free}{the parameter keys varied, such as \code{c("P1", "P22")};
    \code{NULL}: all 21.}
  \item{range}{each parameter within this share of its trackbar span on
    either side of its value, above 0 and at most 1 (the whole trackbar).}
  \item{trajectories}{radial rows of the elementary effects, 2 to 100000.}
  \item{sobol}{base rows of the Sobol' indices; 0: none.}
  \item{seed}{seed of the design, a whole number from 0 to 2^53.}
  \item{threads}{threads, 1 to 1024; \code{NULL}: every core.}
}
\value{
A data.frame: \code{method} (morris, sobol), \code{output} (r,
relative_growth, season_length), \code{key}, \code{statistic} (mu_star, mu,
sigma per whole span; first, total) and \code{value}, equal to the command's
\code{sensitivity.csv} to the last digit.
}
\references{
Morris, M. D. (1991). Factorial sampling plans for preliminary computational
experiments. Technometrics 33, 161-174.

Campolongo, F., Cariboni, J., Saltelli, A. (2007). An effective screening
design for sensitivity analysis of large models. Environmental Modelling &
Software 22, 1509-1518.

Saltelli, A. et al. (2010). Variance based sensitivity analysis of model
output. Computer Physics Communications 181, 259-270.
}
\examples{
par <- system.file("extdata", "sample.par", package = "arbolab")
crn <- system.file("extdata", "sample.crn", package = "arbolab")
cli <- system.file("extdata", "sample-climate.csv", package = "arbolab")
s <- arbolab_sensitivity(par, cli, crn, end_year = 1959, latitude = 55,
                         free = c("P1", "P22"), trajectories = 5)
s[s$output == "r" & s$statistic == "mu_star", ]
}

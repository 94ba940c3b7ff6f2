\name{arbolab_pseudo_proxy}
\alias{arbolab_pseudo_proxy}
\alias{print.arbolab_pseudo_proxy}
\alias{summary.arbolab_pseudo_proxy}
\alias{print.summary.arbolab_pseudo_proxy}
\title{What a site's climate and years let a calibration pin down}
\description{
Studies, as \code{arbolab-cli pseudo-proxy} does, \code{cases} hidden truth
sets: the starting set with parameters moved, its simulated index plus AR(1)
noise scaled so that the truth reaches \code{noise_r} with it over all
years, each calibrated exactly as \code{\link{arbolab_calibrate}} would and
verified on the held-out years, where the truth's own r is the ceiling of
any fit (the pseudo-proxy approach of Mann & Rutherford 2002 and Smerdon
2012, here for parameters).
}
\usage{
arbolab_pseudo_proxy(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
                     tuned = NULL, climate_units = NULL, calibration = NULL, verification = NULL,
                     free = NULL, budget = NULL, seed = 1, threads = NULL, cases = 20, moved = 4,
                     move = NULL, noise_r = NULL, persistence = 0.4, both_halves = FALSE,
                     free_moved = FALSE, start_at_truth = FALSE, study_seed = 1, soil_melting = FALSE, mean_rates = FALSE,
                     chronology_series = NULL, detrend = "spline", min_depth = 3, algorithm = "gaco",
                     method = NULL, folds = 5, climate_columns = NULL, chronology_type = NULL,
                     spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL, zero_rings = NULL,
                     pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL,
                     lapse_rate = NULL, decision = NULL, prior_width = NULL)

\method{print}{arbolab_pseudo_proxy}(x, ...)
\method{summary}{arbolab_pseudo_proxy}(object, ...)
}
\arguments{
  \item{parameters, climate, chronology, end_year, latitude, first_year, tuned,
    climate_units, calibration, verification, free, budget, seed, soil_melting,
    mean_rates, chronology_series, detrend, min_depth, algorithm, method, folds,
    climate_columns, chronology_type, spline_nyrs, rbar, eps_n, tree_ids, zero_rings,
    pith_offsets, stand_elevation, station_elevation, lapse_rate, decision,
    prior_width}{as for \code{\link{arbolab_calibrate}}: each case is
    calibrated with them.}
  \item{threads}{cases calibrated at once, one core each, 1 to 1024;
    \code{NULL}: every core.}
  \item{cases}{hidden truths, 1 to 100000.}
  \item{moved}{parameters each truth moves, chosen at random among the free ones.}
  \item{move}{exactly the parameters every truth moves, such as
    \code{c("P1", "P22")} or \code{"P1,P22"}, instead of \code{moved}.}
  \item{noise_r}{r of a truth with its pseudo-chronology over all years,
    between 0 and 1; \code{NULL}: the starting set's r with this site's
    chronology, or 0.55 where that is below 0.2 or above 0.9.}
  \item{persistence}{AR(1) coefficient of the noise, between -1 and 1.}
  \item{both_halves}{fit each truth on the calibration years and again with
    the halves swapped.}
  \item{free_moved}{each case frees exactly the parameters its truth moved:
    what a fit could recover if it knew them.}
  \item{start_at_truth}{each case's calibration starts from its truth instead
    of the starting set (the start's r stays the starting set's): what a fit
    keeps of the gain from the best place there is.}
  \item{study_seed}{seed of the truths and their noise (\code{seed} is the
    search's), a whole number from 0 to 2^53.}
  \item{x, object}{a result of \code{arbolab_pseudo_proxy}.}
  \item{...}{unused.}
}
\value{
A list of class \code{arbolab_pseudo_proxy}:
\item{summary}{\code{cases} (finished), \code{noise_r}, \code{noise_r_from}
  (how it was chosen), \code{mean_start_r}, \code{mean_truth_r},
  \code{mean_fitted_r} (mean verification r of the start, the truths and the
  fits), \code{share_of_gain} ((fitted - start) / (truth - start) of the
  means; NA where the truths verify no better than the start),
  \code{below_start} (fits more than 0.05 below the start),
  \code{truth_below_start} (truths themselves more than 0.05 below it),
  \code{kept_start}, \code{without_r} (cases left out of the means),
  \code{estimate_error} (mean |expected - verification r|; NA with
  \code{folds = 0}), \code{estimate_floor} (the mean of the cases'
  \code{verification_r_floor}), \code{not_converged} (posteriors with
  R-hat 1.1 or above), \code{seconds}, \code{stopped}.}
\item{parameters}{a data.frame per free parameter: \code{key},
  \code{span_low}, \code{span_high}, \code{moved} (cases whose truth moved
  it), \code{recovered} (of those, the fit within a tenth of its span of the
  truth and nearer than the start), \code{moved_wrongly}.}
\item{cases}{a data.frame per case: \code{truth} (from 1), \code{swapped},
  \code{calibration_first}, \code{calibration_last},
  \code{verification_first}, \code{verification_last}, \code{moved} (keys
  joined by commas), \code{start_r}, \code{truth_r}, \code{fitted_r},
  \code{expected_r}, \code{truth_period_r}, \code{truth_calibration_r},
  \code{kept_start}, \code{r_hat} (NA but for the posterior; Inf where the budget left its chains too short to judge),
  \code{predictive_r} (the verification r of the posterior-predictive
  mean; NA but for the posterior), \code{verification_r_floor} (the least
  mean |estimate - verification r| of any estimate of the answer's
  verification r made from the calibration years, even one told the truth
  and the noise's law), \code{seconds}, and each free parameter's value in the truth
  (\code{truth_P1}, ...) and in the fit (\code{fitted_P1}, ...).}
\item{stopped}{TRUE after an interrupt (Esc, Ctrl-C): the cases finished so
  far, with a warning.}
\item{text}{the study as \code{arbolab-cli pseudo-proxy} prints it.}
\item{site}{what reading the site found, as a calibration's \code{run$site}
  (see \code{\link{arbolab_run}}): its \code{warnings} and
  \code{climate_adjustment} among it; \code{first_year} and \code{last_year}
  span the cases' halves.}
}
\references{
Mann, M. E. & Rutherford, S. (2002). Climate reconstruction using
'pseudoproxies'. Geophysical Research Letters 29, 1501.

Smerdon, J. E. (2012). Climate models as a test bed for climate
reconstruction methods: pseudoproxy experiments. WIREs Climate Change 3,
63-77.
}
\examples{
\dontrun{
# A site of 50 years (the package's sample climate has only 10, too few
# for a fit on each half): 4 truths of one move each, a small budget.
s <- arbolab_pseudo_proxy("sample.par", "site1950.cli", "sample.crn", end_year = 1999,
                          latitude = 55, free = c("P1", "P22", "P18"), cases = 4,
                          moved = 1, budget = 2000, folds = 2)
s
s$parameters
s$cases[, c("moved", "start_r", "truth_r", "fitted_r", "expected_r")]
}
}

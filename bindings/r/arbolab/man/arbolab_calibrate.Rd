\name{arbolab_calibrate}
\alias{arbolab_calibrate}
\title{Fit the model's parameters to the chronology and judge the fit on other years}
\description{
Fits the trackbar parameters to the chronology over the calibration years and
judges the fit on the verification years, as \code{arbolab-cli calibrate} does.
Before any verification it says how well the fit will hold: the expected
verification r, from blocked cross-validation over the calibration years. The
same seed gives the same result as the command, on any number of threads.
}
\usage{
arbolab_calibrate(parameters, climate, chronology, end_year, latitude = NULL,
                  first_year = NULL, tuned = NULL, climate_units = NULL, calibration = NULL,
                  verification = NULL, free = NULL, budget = NULL, seed = 1, threads = NULL,
                  soil_melting = FALSE, mean_rates = FALSE, chronology_series = NULL,
                  detrend = "spline", min_depth = 3, algorithm = "gaco", method = NULL,
                  folds = 5, climate_columns = NULL, chronology_type = NULL, spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL,
                  zero_rings = NULL, pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL,
                  lapse_rate = NULL,
                  decision = NULL, prior_width = NULL)
}
\arguments{
  \item{parameters, climate, chronology, end_year, latitude, first_year, tuned, climate_units, soil_melting, mean_rates, chronology_series, detrend, min_depth, climate_columns, chronology_type, spline_nyrs, rbar, eps_n, tree_ids, zero_rings, pith_offsets, stand_elevation, station_elevation, lapse_rate}{the site, as \code{\link{arbolab_run}} takes it; \code{tuned} values stay fixed unless freed.}
  \item{decision}{between the starting set and the fit: \code{"cv"} (the default) keeps the fit only where its cross-validated r beats the start's; \code{"significant"} only where it beats it significantly (one-sided, 5 \%); \code{"none"} takes the fit.}
  \item{prior_width}{with \code{method = "posterior"}: the prior's deviation about the start, in spans of each trackbar (0: uniform over the trackbar; default 0.1).}
  \item{calibration}{the years fitted on: \code{"1950-1979"}, \code{c(1950, 1979)} or the years themselves, \code{1950:1979}. Default: the earlier half of the period.}
  \item{verification}{the years that judge the fit, in the same forms, or \code{"none"} to fit on every year. Default: the later half.}
  \item{free}{the keys of the parameters to fit, such as \code{c("P1", "P17")}.
    Default: all 21 but the soil-thaw ones (P7, P8, P9) without \code{soil_melting}.}
  \item{method}{how to fit: \code{"sparse"} (the default: maximises r less a
    charge for moving away from the starting set, then puts back every moved
    parameter whose return leaves r not significantly lower), \code{"shrunk"}
    (the same without putting back), \code{"forward"} (one parameter at a
    time, kept while the rise of r is significant), \code{"full"} (every
    parameter, no charge) or \code{"start"} (no fit: the starting set's
    figures).}
  \item{folds}{the contiguous folds of the cross-validation over the
    calibration years that gives \code{expected_verification_r}; 0: none.}
  \item{budget}{the model runs of the whole calibration: each fit, the calibration's and each fold's, 8 \%, the ranges the rest. Default: 150000.}
  \item{seed}{the seed of the search: a whole number from 0 to 2^53 (the whole numbers an R number holds exactly).}
  \item{threads}{the number of threads, 1 to 1024. Default: every core.}
  \item{algorithm}{the optimiser of the \code{"full"} method: \code{"gaco"}
    (extended ant colony), \code{"ihs"} (improved harmony search), \code{"sga"}
    (genetic) or \code{"de"} (differential evolution).}
}
\details{
Esc or Ctrl-C stops the search; the function then returns the best set found
so far, with \code{stopped} \code{TRUE} and a warning.

The result prints as a short summary: the periods, the method, the runs,
r with n and p, the synchronicity over the calibration, verification and
all years of the best set, RE and CE, the expected verification r and the
free parameters' start and best values. \code{summary()} gives those
figures as a list (\code{agreement} a data.frame); the list's elements stay
at hand, \code{result$run$yearly}.
}
\value{
A list of class \code{arbolab_calibration}:
\item{parameters}{a data.frame, one row per free parameter: \code{key},
  \code{name}, \code{unit}, \code{start}, \code{best}, \code{low} and
  \code{high} (the range of values among all sets whose calibration r is not
  significantly below the best: one-sided test of two correlations with the
  same chronology at 5 \%), \code{range_of} (\code{"answer"};
  \code{"fit not kept"} where the start was kept and the range is the fit's;
  \code{"not computed"} after a stop, when no parameter is identifiable),
  \code{identifiable}, \code{span_low} and \code{span_high} (the trackbar's
  range) and \code{sensitivity} (the largest change of r from moving it alone).}
\item{statistics}{a data.frame with a row for the \code{start} and the
  \code{best} set: r, synchronicity and years over the calibration, the
  verification and all years, and RE and CE over the verification years.}
\item{expected_verification_r}{r of the held-out predictions of blocked
  cross-validation over the calibration years (each fold predicted by the
  method fitted afresh on the others): the figure to quote before any
  verification; \code{NA} with \code{folds = 0}.}
\item{tuned}{every tuned value of the best set, a named numeric vector that
  \code{\link{arbolab_run}} takes as \code{tuned}.}
\item{run}{the best set's run, as \code{\link{arbolab_run}} returns it;
  with \code{method = "posterior"} its \code{yearly} also holds the
  posterior's index beside each year, standardised over the calibration
  years: \code{posterior_median_set} (the answer's index, the draw nearest
  the predictive mean; named for the earlier answer, the median),
  \code{posterior_mean} (the
  posterior-predictive mean), \code{posterior_mean_low} and
  \code{posterior_mean_high} (the 90 \% band of that mean),
  \code{posterior_predictive_low} and \code{posterior_predictive_high}
  (the 90 \% band with the AR(1) noise).}
\item{summary}{the periods, the search's settings, runs, seconds,
  \code{stopped}, \code{overfitted} and
  \code{posterior_predictive_verification_r} (\code{NA} but for
  \code{method = "posterior"}).}
\item{stopped}{\code{TRUE} when the search was interrupted.}
\item{text}{the summary as \code{arbolab-cli calibrate} prints it.}
\item{notes}{the warnings the command prints.}
}
\references{
Schlüter, M., Egea, J. A. and Banga, J. R. (2009). Extended ant colony
optimization for non-convex mixed integer nonlinear programming.
\emph{Computers & Operations Research} 36, 2217--2229.

Biscani, F. and Izzo, D. (2020). A parallel global multiobjective framework for
optimization: pagmo. \emph{Journal of Open Source Software} 5(53), 2338.

Lewis, R. M. and Torczon, V. (2003). Optimization by direct search: new
perspectives on some classical and modern methods. \emph{SIAM Review} 45,
385--482.

Meng, X.-L., Rosenthal, R. and Rubin, D. B. (1992). Comparing correlated
correlation coefficients. \emph{Psychological Bulletin} 111, 172--175.

Snee, R. D. (1977). Validation of regression models: methods and examples.
\emph{Technometrics} 19, 415--428.

Burman, P., Chow, E. and Nolan, D. (1994). A cross-validatory method for
dependent data. \emph{Biometrika} 81, 351--358.

Fritts, H. C. (1976). \emph{Tree Rings and Climate}. Academic Press, London (RE).

Cook, E. R., Briffa, K. R. and Jones, P. D. (1994). Spatial regression methods
in dendroclimatology: a review and comparison of two techniques.
\emph{International Journal of Climatology} 14, 379--402 (CE).
}
\seealso{\code{\link{arbolab_run}}}
\examples{
x <- function(f) system.file("extdata", f, package = "arbolab")
climate <- read.csv(x("sample-climate.csv"))
fit <- arbolab_calibrate(x("sample.par"), climate, x("sample.crn"), end_year = 1959,
                         latitude = 55, verification = "none", free = c("P1", "P17", "PC1"),
                         budget = 200, folds = 0, threads = 1)
fit$parameters
fit$tuned
}

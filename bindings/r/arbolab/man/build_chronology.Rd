\name{build_chronology}
\alias{build_chronology}
\title{Build a chronology from ring widths}
\description{
Detrends each series, takes ratio indices and their robust mean per year, as
the model's runs build a chronology from ring widths.
}
\usage{
build_chronology(rwl, detrend = "spline", min_depth = 3, chronology_type = NULL, spline_nyrs = NULL,
                 rbar = NULL, eps_n = NULL, tree_ids = NULL, zero_rings = NULL, pith_offsets = NULL)
}
\arguments{
  \item{rwl}{a Tucson \file{.rwl} file (or any chronology file, read as a run
    reads it), or a dplR-style rwl data.frame: the years as row names, one
    column per series, \code{NA} outside a series.}
  \item{detrend}{\code{"spline"}: a cubic smoothing spline with a 50 \%
    frequency response at two thirds of each series' length; or
    \code{"negexp"}: a modified negative exponential that falls back to a
    straight line; \code{"ads"}: the age-dependent spline (Melvin et al.
    2007); \code{"rcs"}: regional curve standardisation, cambial age
    counted from each series' first ring (Briffa et al. 1992); or
    \code{"signal-free"}: the spline refitted to signal-free widths until
    the chronology settles (Melvin & Briffa 2008).}
  \item{min_depth}{years with fewer series are left out.}
  \item{chronology_type, spline_nyrs, rbar, eps_n, tree_ids, zero_rings, pith_offsets}{how ring widths
    are made a chronology, as \code{arbolab-cli import-chronology}'s options of the same names take them
    (text; a number is typed for you, several values joined by commas): \code{chronology_type}
    \code{"standard"} (the default) or \code{"residual"} (each series prewhitened by its AR model of least
    AIC); \code{spline_nyrs} the spline's 50 \% wavelength (\code{"2/3"}, a fraction, \code{"floor(F)"}, years
    or \code{"dplr"}); \code{rbar} \code{"pearson"} or \code{"spearman"}; \code{eps_n} \code{"mean-depth"},
    \code{"trees"} or \code{"series"}; \code{tree_ids} \code{"auto"} or a site-tree-core mask \code{"S,T,C"};
    \code{zero_rings} \code{"zero"} or \code{"0.001"}; \code{pith_offsets} a file of lines
    \code{SERIES OFFSET}, for \code{"rcs"}. \code{NULL}: the default.}
}
\value{
A data.frame of \code{year}, \code{index} (the biweight mean of the ratio
indices) and \code{depth} (the number of series), with the years also as row
names, so that it serves as a dplR crn. Attributes: \code{rbar}, the mean
correlation between series over pairs overlapping 30 years or more;
\code{eps}, the expressed population signal at the mean depth;
\code{series}, \code{rbar_pairs}, \code{mean_depth} and \code{report}, the
lines \code{arbolab-cli import-chronology} prints.
}
\references{
Cook, E. R. and Peters, K. (1981). The smoothing spline: a new approach to
standardizing forest interior tree-ring width series for dendroclimatic
studies. \emph{Tree-Ring Bulletin} 41, 45--53.

Fritts, H. C., Mosimann, J. E. and Bottorff, C. P. (1969). A revised computer
program for standardizing tree-ring series. \emph{Tree-Ring Bulletin} 29,
15--20.

Mosteller, F. and Tukey, J. W. (1977). \emph{Data Analysis and Regression}.
Addison-Wesley, Reading.

Wigley, T. M. L., Briffa, K. R. and Jones, P. D. (1984). On the average value
of correlated time series, with applications in dendroclimatology and
hydrometeorology. \emph{Journal of Climate and Applied Meteorology} 23,
201--213.

Bunn, A. G. (2008). A dendrochronology program library in R (dplR).
\emph{Dendrochronologia} 26, 115--124.
}
\seealso{\code{\link{read_rwl}}, \code{\link{arbolab_run}}}
\examples{
rwl <- read_rwl(system.file("extdata", "wa082.rwl", package = "arbolab"))
crn <- build_chronology(rwl)
attr(crn, "rbar")
plot(index ~ year, crn, type = "l")
}

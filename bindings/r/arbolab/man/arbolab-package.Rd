\name{arbolab-package}
\alias{arbolab-package}
\alias{arbolab}
\docType{package}
\title{Arbolab: a daily process model of tree radial growth, fitted to tree-ring chronologies}
\description{
Runs Arbolab's process-based, daily-step model of tree radial growth over a
period of years and compares the simulated yearly growth with an observed
tree-ring chronology (\code{\link{arbolab_run}}); fits the model's 21 tunable
parameters to the chronology on calibration years and judges the fit on
verification years (\code{\link{arbolab_calibrate}}); studies on noisy
pseudo-proxies what a site's climate and years let a calibration recover
(\code{\link{arbolab_pseudo_proxy}}); reads daily climate
(\code{\link{read_climate}}), ring widths (\code{\link{read_rwl}}) and parameter
files (\code{\link{read_parameters}}), and builds standard chronologies from
ring widths (\code{\link{build_chronology}}).
}
\details{
The package runs the same C++ core as the command \code{arbolab-cli}, and its
results equal the command's to the last digit: the correlation, the
synchronicity and every column of the yearly result table and of the daily
protocol. The core is compiled with \code{-ffp-contract=off}, which
\command{R CMD check} reports as a non-portable flag: R compiles C++ in GNU
mode, where the compiler may fuse a multiplication and an addition into one
rounding, and the model's results would then differ from the command's in the
last digits. The flag is kept for that reason.

Data frames follow dplR's shapes: ring widths with the years as row names and
one column per series, chronologies with the years as row names and the index
in the first column. Errors from bad input are R errors carrying the text
\code{arbolab-cli} prints.
}
\references{
Bunn, A. G. (2008). A dendrochronology program library in R (dplR).
\emph{Dendrochronologia} 26, 115--124.

Fritts, H. C. (1976). \emph{Tree Rings and Climate}. Academic Press, London.
}
\keyword{package}

\name{print.arbolab_run}
\alias{print.arbolab_run}
\alias{summary.arbolab_run}
\alias{print.summary.arbolab_run}
\alias{print.arbolab_calibration}
\alias{summary.arbolab_calibration}
\alias{print.summary.arbolab_calibration}
\title{Short summaries of a run and a calibration}
\description{
A run prints its years, r with n and p, the synchronicity and the sizes of
its tables; a calibration its periods, method and runs, the best set's r, n,
p and synchronicity over each period, RE and CE, the expected verification r
and the free parameters. Neither prints the daily rows: they stay in the
list, \code{result$daily}.
}
\usage{
\method{print}{arbolab_run}(x, ...)
\method{summary}{arbolab_run}(object, ...)
\method{print}{arbolab_calibration}(x, ...)
\method{summary}{arbolab_calibration}(object, ...)
}
\arguments{
  \item{x, object}{the result of \code{\link{arbolab_run}} or \code{\link{arbolab_calibrate}}.}
  \item{...}{not used.}
}
\value{
\code{summary()} gives a list of the printed figures; its \code{agreement}
is a data.frame of \code{r}, \code{n}, \code{p} and \code{synchronicity}
(one row per period for a calibration). \code{print()} returns its argument
invisibly.
}
\references{
Bunn, A. G. (2008). A dendrochronology program library in R (dplR).
\emph{Dendrochronologia} 26, 115--124 (the form of \code{rwi.stats}' summary).
}
\examples{
x <- function(f) system.file("extdata", f, package = "arbolab")
run <- arbolab_run(x("sample.par"), read.csv(x("sample-climate.csv")), x("sample.crn"), end_year = 1959,
                   latitude = 55)
run
summary(run)$agreement
}

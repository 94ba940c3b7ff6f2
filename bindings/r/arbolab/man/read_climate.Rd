\name{read_climate}
\alias{read_climate}
\title{Read daily climate as the model reads it}
\description{
Reads a climate file in any form \code{arbolab-cli} takes, recognised by its
content, into a data.frame of days.
}
\usage{
read_climate(file, climate_units = NULL, climate_columns = NULL, units = NULL, columns = NULL)
}
\arguments{
  \item{file}{the per-year climate file of the first year (the later years are
    found by name), a GHCN-Daily \file{.dly} file, a GHCN-Daily station CSV, a
    NOAA Climate Data Online daily CSV, or a plain CSV of \code{date},
    \code{prcp} and \code{tmean} or \code{tmax} and \code{tmin}.}
  \item{climate_units}{\code{"metric"} or \code{"standard"}: the units of a NOAA Climate
    Data Online CSV, as \code{\link{arbolab_run}} takes them.}
  \item{climate_columns}{the columns of a CSV by their header names, as
    \code{\link{arbolab_run}} takes them.}
  \item{units, columns}{the old names of \code{climate_units} and
    \code{climate_columns}: still taken, with a warning.}
}
\value{
A data.frame of \code{date} (Date), \code{tmean} (degrees C) and \code{prcp}
(mm), one row for every day from the first to the last, \code{NA} where
missing. Mean temperature is TAVG where the day has it, otherwise (TMAX + TMIN)
/ 2; values are tenths, rounded once. The attributes \code{kind},
\code{station} and \code{latitude} (where the file carries one) tell what was
read; \code{\link{arbolab_run}} takes the latitude from there.
}
\references{
Menne, M. J., Durre, I., Vose, R. S., Gleason, B. E. and Houston, T. G. (2012).
An overview of the Global Historical Climatology Network-Daily database.
\emph{Journal of Atmospheric and Oceanic Technology} 29, 897--910.
}
\examples{
climate <- read_climate(system.file("extdata", "sample-climate.csv", package = "arbolab"))
head(climate)
}

\name{arbolab_run}
\alias{arbolab_run}
\title{Run the growth model over a site's years and compare it with the chronology}
\description{
Simulates every year of the period from its daily climate and compares the
simulated yearly growth index with the observed chronology, as
\code{arbolab-cli run} does, without writing any file.
}
\usage{
arbolab_run(parameters, climate, chronology, end_year, latitude = NULL, first_year = NULL,
            tuned = NULL, climate_units = NULL, soil_melting = FALSE, mean_rates = FALSE,
            chronology_series = NULL, detrend = "spline", min_depth = 3, daily = TRUE,
            climate_columns = NULL, chronology_type = NULL, spline_nyrs = NULL, rbar = NULL, eps_n = NULL, tree_ids = NULL,
            zero_rings = NULL, pith_offsets = NULL, stand_elevation = NULL, station_elevation = NULL,
            lapse_rate = NULL)
}
\arguments{
  \item{parameters}{a parameter file (\file{.par}), or every value of a set as a
    named list or named numeric vector (\code{P1}..\code{P31}, \code{K1}..\code{K20},
    \code{KC1}..\code{KC10}, \code{PC1}..\code{PC20}, \code{PS1}..\code{PS10},
    \code{KS1}..\code{KS10}), as \code{\link{read_parameters}} gives them.}
  \item{climate}{a climate file (the per-year file of the first year, a
    GHCN-Daily \file{.dly} or station CSV, a NOAA Climate Data Online daily CSV,
    a plain CSV), or a data.frame of \code{date} (Date or \code{"YYYY-MM-DD"}),
    \code{prcp} (mm) and \code{tmean} or \code{tmax} and \code{tmin} (degrees C),
    \code{NA} where missing, as \code{\link{read_climate}} gives it. Each value
    is taken as its shortest decimal text and rounded once to tenths, as the
    plain CSV written from it reads.}
  \item{chronology}{a chronology file (year-index lines, Tucson \file{.crn}, a
    CSV, or Tucson \file{.rwl} ring widths made a chronology), a data.frame of
    \code{year} and \code{index}, a dplR crn data.frame (the years as row
    names, the index in its first column), a numeric vector named by its
    years, \code{c("1950" = 1.02, ...)}, or a \code{ts} of yearly values.
    Several chronology files are one text of paths separated by \code{;}
    (each one's r in \code{chronologies}).}
  \item{end_year}{the last year of the period.}
  \item{latitude}{the site's latitude in degrees, north positive. Default: the
    station file's, or the \code{latitude} attribute that
    \code{\link{read_climate}} sets.}
  \item{first_year}{the first year. Default: the climate file's year, or a
    station record's first whole year (not before the chronology, at most 100
    years before \code{end_year}).}
  \item{tuned}{tuned values by key, as the trackbars set them:
    \code{c(P1 = 4, PC1 = 0.15)}, or the \code{tuned} of a calibration.}
  \item{climate_units}{\code{"metric"} or \code{"standard"}: the units of a NOAA
    Climate Data Online CSV, which its content does not tell.}
  \item{climate_columns}{the columns of a CSV climate file by their header
    names: a named character vector
    such as \code{c(date = "DATE", tmax = "TMAX", tmin = "TMIN", prcp = "PRCP")}
    (\code{year}, \code{month} and \code{day} instead of \code{date}; any of
    them), or the text \code{"date=DATE,prcp=PRCP"}.}
  \item{soil_melting, mean_rates}{the \dQuote{Soil Melting} and \dQuote{Mean of
    total integral growth rates} switches.}
  \item{chronology_series}{which chronology of a file that holds several: its
    number from 1 or its name.}
  \item{detrend}{\code{"spline"}, \code{"negexp"}, \code{"ads"}, \code{"rcs"} or \code{"signal-free"}: the detrending of ring
    widths (see \code{\link{build_chronology}}).}
  \item{min_depth}{years of a ring-width chronology with fewer series are left out.}
  \item{daily}{keep the daily protocol (about 18,000 rows for 50 years).}
  \item{chronology_type, spline_nyrs, rbar, eps_n, tree_ids, zero_rings, pith_offsets}{how ring widths
    are made a chronology, as \code{arbolab-cli import-chronology}'s options of the same names take them
    (text; a number is typed for you, several values joined by commas): \code{chronology_type}
    \code{"standard"} (the default) or \code{"residual"} (each series prewhitened by its AR model of least
    AIC); \code{spline_nyrs} the spline's 50 \% wavelength (\code{"2/3"}, a fraction, \code{"floor(F)"}, years
    or \code{"dplr"}); \code{rbar} \code{"pearson"} or \code{"spearman"}; \code{eps_n} \code{"mean-depth"},
    \code{"trees"} or \code{"series"}; \code{tree_ids} \code{"auto"} or a site-tree-core mask \code{"S,T,C"};
    \code{zero_rings} \code{"zero"} or \code{"0.001"}; \code{pith_offsets} a file of lines
    \code{SERIES OFFSET}, for \code{"rcs"}. \code{NULL}: the default.}
  \item{stand_elevation, station_elevation, lapse_rate}{metres, and degrees C per km (default -6.5): with
    \code{stand_elevation} the station's temperatures are moved by the lapse rate over the height between
    the two (\code{station_elevation} default: the record's own, where it carries one).
    \code{stand_elevation} default: the elevation the ITRDB metadata beside the chronology file gives;
    \code{"none"}: the station's temperatures as they are.}
}
\details{
Bad arguments are errors whose sentence names the argument
(\code{first_year 1e+10 is out of range ...}); factors are refused where a
number or a text is meant, since their codes are not their values, and so
are \code{NA}, \code{NaN} and infinite tuned values.
}
\value{
A list of class \code{arbolab_run}, which prints as a short summary (the
years, r with n and p, the synchronicity, the sizes of the tables; never the
daily rows); \code{summary()} gives those figures as a list:
\item{yearly}{the yearly result table, every column: \code{year};
  \code{simulated}, the simulated growth index; \code{observed}, the
  chronology; \code{NMOD} and \code{NCRN}, both standardised; \code{Tmin}, the
  first day warmer than T1; \code{BG1} and \code{EG1}, the first and last day of
  the growth season; \code{BG2} and \code{EG2}, a second season (always 0);
  \code{Tem1} and \code{Tem2}, the 10-day temperature sums on day \code{Tmin} and
  on the growth start; \code{Gr}, the growth rate on the season's first day.
  These are the columns of the result file, in its order.}
\item{daily}{the daily protocol, one row per simulated day: \code{year},
  \code{day}, \code{Tem}, \code{Prec}, \code{sm}, \code{fpre} (the file's
  \code{f(pre)}), \code{tran}, \code{Dep}, \code{Gr}, \code{Grw} and \code{GrT}
  (the growth rates limited by soil water and by temperature), \code{Solar},
  \code{Cumul}, \code{Total_temp} and \code{Tbeg}, at full precision.}
\item{r}{the Pearson correlation of the simulated and the observed index
  (\code{NaN} where undefined).}
\item{synchronicity}{the percentage of year-to-year steps in which both series
  move the same way.}
\item{n}{the years compared.}
\item{chronologies}{with several chronologies, a data.frame of \code{chronology},
  \code{r} and \code{synchronicity}, one row each, the first the run's own;
  no rows for one.}
\item{p}{the two-sided p of \code{r} against no correlation: Student's t on
  \code{n - 2} degrees of freedom, the years taken as independent
  (\code{NA} for fewer than 3 years).}
\item{site}{what reading the inputs found: the kinds of climate and chronology,
  the station, the latitude taken, the first and last year, the report of a
  chronology built from ring widths, the gaps in the climate, and
  \code{warnings}: what looks wrong but did not stop the run (a latitude more
  than 0.5 degrees from the ITRDB metadata's beside ring widths, chronologies
  whose stands lie more than 100 m apart), and \code{climate_adjustment}: the
  lapse-rate adjustment from station to stand as the command prints it, or
  why none (\code{""}: nothing to say).}
}
\references{
Eckstein, D. and Bauch, J. (1969). Beitrag zur Rationalisierung eines
dendrochronologischen Verfahrens und zur Analyse seiner Aussagesicherheit.
\emph{Forstwissenschaftliches Centralblatt} 88, 230--250 (the synchronicity).

Menne, M. J., Durre, I., Vose, R. S., Gleason, B. E. and Houston, T. G. (2012).
An overview of the Global Historical Climatology Network-Daily database.
\emph{Journal of Atmospheric and Oceanic Technology} 29, 897--910.

Fritts, H. C. (1976). \emph{Tree Rings and Climate}. Academic Press, London.
}
\seealso{\code{\link{arbolab_calibrate}}, \code{\link{read_climate}}, \code{\link{build_chronology}}}
\examples{
x <- function(f) system.file("extdata", f, package = "arbolab")
climate <- read.csv(x("sample-climate.csv"))
run <- arbolab_run(x("sample.par"), climate, x("sample.crn"), end_year = 1959, latitude = 55)
run$r
head(run$yearly)
plot(observed ~ year, run$yearly, type = "l")
lines(simulated ~ year, run$yearly, col = "navy")
}

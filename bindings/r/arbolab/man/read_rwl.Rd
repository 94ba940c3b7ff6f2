\name{read_rwl}
\alias{read_rwl}
\title{Read ring widths from a Tucson file}
\description{
Reads a Tucson (decadal) ring-width file into a data.frame in the shape of
dplR's \code{read.rwl}.
}
\usage{
read_rwl(file)
}
\arguments{
  \item{file}{a Tucson \file{.rwl} file.}
}
\value{
A data.frame with the years as row names and one column per series (mm),
\code{NA} outside a series and where a ring was not measured. The attribute
\code{notes} says where the file was odd and how it was read (header lines,
end markers, ids used twice).
}
\references{
Grissino-Mayer, H. D. (2001). Evaluating crossdating accuracy: a manual and
tutorial for the computer program COFECHA. \emph{Tree-Ring Research} 57,
205--221 (the Tucson format).

Bunn, A. G. (2008). A dendrochronology program library in R (dplR).
\emph{Dendrochronologia} 26, 115--124.
}
\seealso{\code{\link{build_chronology}}}
\examples{
rwl <- read_rwl(system.file("extdata", "wa082.rwl", package = "arbolab"))
dim(rwl)
}

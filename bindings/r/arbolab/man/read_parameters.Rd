\name{read_parameters}
\alias{read_parameters}
\title{Read a model parameter file}
\description{
Reads every value of a parameter file (\file{.par}) by name, to be changed
and handed to \code{\link{arbolab_run}} as \code{parameters}.
}
\usage{
read_parameters(file)
}
\arguments{
  \item{file}{a parameter file.}
}
\value{
A named list: \code{P1}..\code{P31} (the real parameters: temperature
breakpoints T1--T4, soil moisture breakpoints W1--W4, thaw, snow, infiltration,
transpiration and drainage coefficients, root depth, Tbeg, \ldots),
\code{K1}..\code{K20} (the integer switches), \code{KC1}..\code{KC10},
\code{PC1}..\code{PC20} (\code{PC1} is the critical growth rate),
\code{PS1}..\code{PS10} and \code{KS1}..\code{KS10}.
}
\references{
Fritts, H. C. (1976). \emph{Tree Rings and Climate}. Academic Press, London.
}
\examples{
p <- read_parameters(system.file("extdata", "sample.par", package = "arbolab"))
p$P1
}

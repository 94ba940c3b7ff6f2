#pragma once
// Normalisation, standardisation and the two agreement figures.
#include <cstdint>
#include <string>

#include "platform/array1.hpp"
#include "platform/canvas.hpp"

namespace arbolab {

struct RunState;


// What a statistics label shows.
struct StatLabel {
    std::string caption;
    Colour colour = clBlack;
};

// GR_MIDDLE divided by its own mean (MEAN_RATES = 0; the mean goes to
// MEAN_OUT) or by MEAN_IN (MEAN_RATES = 1). Throws UndefinedIndexError when
// the divisor is 0: the index series is undefined.
void MIDDLE(const RunState& state, int N, REAL100 GR_MIDDLE, double MEAN_IN,
            REAL100& ANOTHER_GR_MIDDLE, double& MEAN_OUT);

// Standardises to mean 0 and sample standard deviation 1 (a zero deviation
// counts as 0.001, so a constant series gives zeros).
void DEVIATION(REAL100 A, int N, REAL100& NORM);

// Pearson correlation, and the share of year-to-year steps in which both
// series fall or both do not fall, in percent of N. NaN when undefined (a
// constant series). The synchronicity is the Gleichläufigkeit of Eckstein & Bauch
// (1969), divided by the N years rather than the N - 1 steps, as this figure
// has always been shown: two series that always agree show (N - 1) / N.
double pearson(int N, const REAL100& X, const REAL100& Y);
double synchronicityPercent(int N, const REAL100& CHRON, const REAL100& MODEL);

// Compute, keep in C_COEF / SYNCH and OLD_COEF / OLD_SYNCH, and return the
// label to show: the general-format text cut to 5 characters ("%" after the
// synchronicity), green when better than before, red when worse, black when
// equal. An undefined value shows "undefined" in black and leaves the old
// value for the next comparison.
StatLabel CORRELATION(RunState& state, int N, const REAL100& X, const REAL100& Y, double& C_COEF);
StatLabel SYNCHRONICITY(RunState& state, int N, const REAL100& CHRON, const REAL100& MODEL,
                        double& SYNCH);

// The caption text alone: general format with `sep`, first 5 characters.
std::string statisticText(double value, char sep);

}  // namespace arbolab

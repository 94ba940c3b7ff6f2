#include "plots/statistics.hpp"

#include <cmath>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/run_state.hpp"
#include "platform/sample_statistics.hpp"

namespace arbolab {
namespace {

double mean(int N, const REAL100& A) { return sampleMean({A.begin(), static_cast<std::size_t>(N)}); }

StatLabel colourRule(double v, double& old, std::string caption) {
    StatLabel label{std::move(caption), clBlack};
    if (std::isnan(v)) return label;
    label.colour = v > old ? clGreen : clRed;
    if (v == old) label.colour = clBlack;
    old = v;
    return label;
}

}  // namespace

void MIDDLE(const RunState& state, int N, REAL100 GR_MIDDLE, double MEAN_IN,
            REAL100& ANOTHER_GR_MIDDLE, double& MEAN_OUT) {
    for (int i = 1; i <= N; ++i) ANOTHER_GR_MIDDLE[i] = 0;
    double d = MEAN_IN;
    if (state.MEAN_RATES == 0) {
        d = mean(N, GR_MIDDLE);
        if (d == 0)
            throw UndefinedIndexError("The mean simulated growth is 0: the index series is undefined");
        MEAN_OUT = d;
    } else if (d == 0) {
        throw UndefinedIndexError("The stored mean growth P[24] is 0: the index series is undefined");
    }
    for (int i = 1; i <= N; ++i) ANOTHER_GR_MIDDLE[i] = GR_MIDDLE[i] / d;
}

void DEVIATION(REAL100 A, int N, REAL100& NORM) {
    double MEAN = mean(N, A);
    double SUM = 0;
    for (int i = 1; i <= N; ++i) SUM += (A[i] - MEAN) * (A[i] - MEAN);
    double DEV = std::sqrt(SUM / (N - 1));
    if (DEV == 0) DEV = 0.001;
    for (int i = 1; i <= N; ++i) NORM[i] = (A[i] - MEAN) / DEV;
}

double pearson(int N, const REAL100& X, const REAL100& Y) {
    return pearsonCorrelation({X.begin(), static_cast<std::size_t>(N)}, {Y.begin(), static_cast<std::size_t>(N)});
}

// Eckstein, D. & Bauch, J. (1969). Beitrag zur Rationalisierung eines
// dendrochronologischen Verfahrens und zur Analyse seiner Aussagesicherheit.
// Forstwissenschaftliches Centralblatt 88, 230-250. The count is divided by
// the N years, not the N - 1 steps, as the figure has always been shown.
double synchronicityPercent(int N, const REAL100& CHRON, const REAL100& MODEL) {
    double SYNCH = 0;
    for (int i = 1; i <= N - 1; ++i) {
        bool chronFalls = CHRON[i + 1] < CHRON[i];
        bool modelFalls = MODEL[i + 1] < MODEL[i];
        if (chronFalls == modelFalls) SYNCH += 1;
    }
    return SYNCH / N * 100;
}

std::string statisticText(double value, char sep) {
    if (std::isnan(value)) return "undefined";
    return formatGeneral15(value, sep).substr(0, 5);
}

StatLabel CORRELATION(RunState& state, int N, const REAL100& X, const REAL100& Y, double& C_COEF) {
    C_COEF = pearson(N, X, Y);
    return colourRule(C_COEF, state.OLD_COEF, statisticText(C_COEF, state.DECIMAL_SEPARATOR));
}

StatLabel SYNCHRONICITY(RunState& state, int N, const REAL100& CHRON, const REAL100& MODEL,
                        double& SYNCH) {
    SYNCH = synchronicityPercent(N, CHRON, MODEL);
    return colourRule(SYNCH, state.OLD_SYNCH, statisticText(SYNCH, state.DECIMAL_SEPARATOR) + "%");
}

}  // namespace arbolab

#pragma once
// The fitting procedures a calibration offers (--method). Each fits the
// free trackbars on some years and says which bars it moved.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "calibrate/fitting.hpp"
#include "calibrate/posterior_predictive.hpp"

namespace arbolab {

struct ProcedureSettings {
    std::string method;
    long budget = 12000;    // runs of one fit, every one of them
    std::uint64_t seed = 1;
    std::string algorithm = "gaco";  // of "full"'s global search
    double penalty = 0;     // overrides the method's own penalty weight where not 0 (for studies)
    double perBar = -1;     // and its charge per bar moved where not negative
    double alpha = 0.05;    // "forward": level of the test that admits a bar
    int maxFreed = 8;       // "forward": at most this many bars
    double priorWidth = 0.1;   // "posterior": the prior's deviation about the start, in spans of each bar; 0: uniform
};

struct ProcedureResult {
    Scored best;                       // positions of every free bar
    std::vector<std::size_t> freed;    // the bars the procedure moved (indices into free())
    // "posterior": the 95 % credible interval of each bar's position, and
    // the largest split R-hat (1.1 and above: not converged).
    std::vector<int> low, high;
    double rHat = std::numeric_limits<double>::quiet_NaN();
    std::vector<PosteriorDraw> draws;  // "posterior": thinned draws, for the predictive index
    // "posterior": where its chains could not give the answer, why
    // (POSTERIOR_TOO_SHORT, POSTERIOR_NO_GROWTH, POSTERIOR_STOPPED) and what stands in their
    // place ("the sparse fit's answer" or "the start"), without credible
    // intervals or draws; empty: the chains' median is the answer.
    std::string fallbackWhy, fallbackTo;
};

inline constexpr std::string_view POSTERIOR_TOO_SHORT = "too short";
inline constexpr std::string_view POSTERIOR_NO_GROWTH = "no growth";
inline constexpr std::string_view POSTERIOR_STOPPED = "stopped";

// The least runs of a fit with which "posterior" samples long enough for
// R-hat to be judged: two fifths for the sparse fit, then its chains' first
// states, the generations a split R-hat over the second half needs (two
// halves of two states each) and the answer's run. Fewer: the fallback above.
long posteriorLeastFitRuns();

// The method the calibration uses where none is named.
inline constexpr std::string_view DEFAULT_METHOD = "sparse";
// The method names, for help and errors.
std::string procedureNames();
bool isProcedure(std::string_view name) noexcept;

// Fits on `years` by the named procedure; `log`, where given, gets every
// set it measured.
ProcedureResult runProcedure(const ProcedureSettings& settings, CandidateRuns& runs, const YearMask& years,
                             const std::function<void(const Fitting&)>& afterBatch = {}, std::vector<Scored>* log = nullptr);

}  // namespace arbolab

#pragma once
// A fit's measure of candidate sets: r over the fitted years, less a
// penalty on the distance from the starting set. Candidates are run in
// batches, so the searches built on it do not depend on the number of
// threads.
#include <functional>
#include <limits>
#include <vector>

#include "calibrate/candidate_runs.hpp"

namespace arbolab {

// The measure of an undefined index: below every r.
inline constexpr double WORST_SCORE = -2.0;

struct Scored {
    std::vector<int> positions;  // of the free trackbars
    double r = std::numeric_limits<double>::quiet_NaN();  // over the fitted years
    double score = WORST_SCORE;  // r less the penalty
};

// What a fit charges a candidate for moving away from the starting set, in
// units of r: `weight` times the sum of the moves' squares (norm 2) or
// sizes (norm 1), each in units of its trackbar's range, and `perBar` for
// every bar moved at all: shrinkage toward the starting set, as ridge
// regression shrinks toward zero (Hoerl & Kennard 1970; the L1 form as the
// lasso, Tibshirani 1996), with a count of moved bars as in best-subset
// penalties.
struct Penalty {
    double weight = 0;
    int norm = 2;
    double perBar = 0;
};

// A candidate's measure for one fit: r over the fitted years, less its penalty.
class Fitting {
public:
    Fitting(CandidateRuns& runs, YearMask years, Penalty penalty = {}, std::function<void(const Fitting&)> afterBatch = {});

    CandidateRuns& runs() const noexcept { return runs_; }
    const YearMask& years() const noexcept { return years_; }
    int yearCount() const noexcept { return yearCount_; }
    bool stopped() const noexcept { return runs_.stopped(); }

    // Runs and measures candidates, the soil-water bars put in order first.
    std::vector<Scored> evaluate(std::vector<std::vector<int>> candidates, std::vector<Simulated>* series = nullptr);
    Scored evaluate(std::vector<int> candidate, Simulated* series = nullptr);

    // The best candidate measured so far.
    const Scored& best() const noexcept { return best_; }

    // Every candidate measured so far, where asked.
    void keepLog(bool keep) { keepLog_ = keep; }
    const std::vector<Scored>& log() const noexcept { return log_; }

private:
    double penaltyOf(const std::vector<int>& positions) const;
    CandidateRuns& runs_;
    YearMask years_;
    int yearCount_ = 0;
    Penalty penalty_;
    std::function<void(const Fitting&)> afterBatch_;
    Scored best_;
    bool keepLog_ = false;
    std::vector<Scored> log_;
};

// Higher score first; ties by positions, so the order is total.
bool betterScored(const Scored& a, const Scored& b);

}  // namespace arbolab

#pragma once
// The searches over trackbar positions: a fit's measure of a candidate, the
// compass search on whole steps, and the ant colony for the whole space.
// Candidates are run in batches, so the answer does not depend on the
// number of threads.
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

// A candidate's measure for one fit: r over the fitted years, less
// `penalty` times its distance from the starting set in units of each
// trackbar's range: the sum of the moves' squares (norm 2) or of their
// sizes (norm 1, which leaves a bar where it stands unless moving it pays).
class Fitting {
public:
    Fitting(CandidateRuns& runs, YearMask years, double penalty = 0, std::function<void()> afterBatch = {}, int norm = 2);

    CandidateRuns& runs() const noexcept { return runs_; }
    const YearMask& years() const noexcept { return years_; }
    int yearCount() const noexcept { return yearCount_; }
    bool stopped() const noexcept { return runs_.stopped(); }

    // Runs and measures candidates, the soil-water bars put in order first.
    std::vector<Scored> evaluate(std::vector<std::vector<int>> candidates, std::vector<Simulated>* series = nullptr);
    Scored evaluate(std::vector<int> candidate, Simulated* series = nullptr);

    // Every candidate measured so far, where asked.
    void keepLog(bool keep) { keepLog_ = keep; }
    const std::vector<Scored>& log() const noexcept { return log_; }

private:
    double penaltyOf(const std::vector<int>& positions) const;
    CandidateRuns& runs_;
    YearMask years_;
    int yearCount_ = 0;
    double penalty_;
    int norm_;
    std::function<void()> afterBatch_;
    bool keepLog_ = false;
    std::vector<Scored> log_;
};

// Higher score first; ties by positions, so the order is total.
bool betterScored(const Scored& a, const Scored& b);

// Compass search (Torczon 1997; Kolda, Lewis & Torczon 2003) on whole
// trackbar steps over the `moving` bars: each moved up and down by its
// step, the best move taken, the steps halved when none improves, until
// single steps fail too. Spends at most `budget` runs (less what it spent).
Scored compassSearch(Fitting& fit, Scored from, const std::vector<std::size_t>& moving, int divisor, long& budget);

// The compass search from `best`, then, while budget is left, kicks (a few
// bars moved at random) and climbs again, keeping what is better: the fit's
// surface has many small tops near the best one.
Scored polish(Fitting& fit, Scored best, const std::vector<std::size_t>& moving, long budget, unsigned seed);

// pagmo's extended ant colony (gaco; Schlüter, Egea & Banga 2009) over the
// `moving` bars, one population evaluated generation by generation in
// batches, `start` among its first members. Returns the best it measured.
Scored antColony(Fitting& fit, const Scored& start, const std::vector<std::size_t>& moving, long budget, unsigned seed);

}  // namespace arbolab

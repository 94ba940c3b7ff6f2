#include "calibrate/fitting.hpp"

#include <algorithm>
#include <cmath>

namespace arbolab {

Fitting::Fitting(CandidateRuns& runs, YearMask years, Penalty penalty, std::function<void(const Fitting&)> afterBatch)
    : runs_(runs), years_(std::move(years)), penalty_(penalty), afterBatch_(std::move(afterBatch)) {
    yearCount_ = static_cast<int>(std::count(years_.begin(), years_.end(), 1));
}

double Fitting::penaltyOf(const std::vector<int>& positions) const {
    if (penalty_.weight == 0 && penalty_.perBar == 0) return 0;
    const auto& free = runs_.objective().free();
    const auto& start = runs_.objective().startPositions();
    double d = 0;
    int moved = 0;
    for (std::size_t f = 0; f < free.size(); ++f) {
        const double u = static_cast<double>(positions[f] - start[f]) / std::max(1, free[f]->max - free[f]->min);
        d += penalty_.norm == 1 ? std::abs(u) : u * u;
        moved += positions[f] != start[f];
    }
    return penalty_.weight * d + penalty_.perBar * moved;
}

std::vector<Scored> Fitting::evaluate(std::vector<std::vector<int>> candidates, std::vector<Simulated>* series) {
    for (std::vector<int>& c : candidates) runs_.objective().keepSoilWaterOrder(c);
    std::vector<Simulated> own;
    std::vector<Simulated>& sims = series ? *series : own;
    runs_.run(candidates, sims);
    std::vector<Scored> out(candidates.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        out[c].positions = std::move(candidates[c]);
        out[c].r = runs_.objective().r(sims[c], years_);
        out[c].score = std::isnan(out[c].r) ? WORST_SCORE : out[c].r - penaltyOf(out[c].positions);
    }
    for (const Scored& s : out)
        if (best_.positions.empty() || betterScored(s, best_)) best_ = s;
    if (keepLog_) log_.insert(log_.end(), out.begin(), out.end());
    if (afterBatch_) afterBatch_(*this);
    return out;
}

Scored Fitting::evaluate(std::vector<int> candidate, Simulated* series) {
    std::vector<Simulated> sims;
    Scored s = std::move(evaluate(std::vector<std::vector<int>>{std::move(candidate)}, &sims).front());
    if (series) *series = sims.front();
    return s;
}

bool betterScored(const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.positions < b.positions;
}

}  // namespace arbolab

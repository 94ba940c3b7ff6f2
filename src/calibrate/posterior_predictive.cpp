#include "calibrate/posterior_predictive.hpp"

#include <algorithm>
#include <cmath>

#include "calibrate/skill.hpp"
#include "platform/sample_statistics.hpp"
#include "platform/split_mix64.hpp"

namespace arbolab {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

int rounded(double v, int low, int high) { return std::clamp(static_cast<int>(std::lround(v)), low, high); }

}  // namespace

std::vector<std::size_t> walkersNotStuck(const EnsembleChain& chain, std::size_t from, std::size_t dim) {
    const std::size_t walkers = chain.points.front().size();
    std::vector<double> mean(walkers, 0);
    const double steps = static_cast<double>(chain.logDensity.size() - from);
    for (std::size_t i = from; i < chain.logDensity.size(); ++i)
        for (std::size_t w = 0; w < walkers; ++w) mean[w] += chain.logDensity[i][w] / steps;
    const double best = *std::max_element(mean.begin(), mean.end());
    const double tolerance = STUCK_DEVIATIONS * std::sqrt(static_cast<double>(dim) / 2);
    std::vector<std::size_t> kept;
    for (std::size_t w = 0; w < walkers; ++w)
        if (mean[w] >= best - tolerance) kept.push_back(w);
    return kept;
}

std::vector<PosteriorDraw> thinnedDraws(const EnsembleChain& chain, std::size_t from,
                                        const std::vector<const TrackBarRule*>& bars, std::size_t count) {
    std::vector<PosteriorDraw> out;
    if (chain.points.size() <= from || count == 0) return out;
    const std::size_t d = bars.size();
    const std::vector<std::size_t> kept = walkersNotStuck(chain, from, d + 2);
    const std::size_t walkers = kept.size();
    const std::size_t total = (chain.points.size() - from) * walkers;
    const std::size_t taken = std::min(count, total);
    for (std::size_t k = 0; k < taken; ++k) {
        // Evenly over the kept steps, walker by walker within a step.
        const std::size_t at = k * total / taken;
        const std::vector<double>& t = chain.points[from + at / walkers][kept[at % walkers]];
        PosteriorDraw draw;
        for (std::size_t f = 0; f < d; ++f) draw.positions.push_back(rounded(t[f], bars[f]->min, bars[f]->max));
        draw.sigma = std::exp(t[d]);
        draw.phi = t[d + 1];
        out.push_back(std::move(draw));
    }
    return out;
}

PosteriorPredictive posteriorPredictive(CandidateRuns& runs, const std::vector<PosteriorDraw>& draws,
                                        const std::vector<int>& median, const YearMask& calibration,
                                        const YearMask& verification, std::uint64_t seed) {
    PosteriorPredictive out;
    if (draws.empty() || runs.stopped()) return out;
    const Objective& o = runs.objective();
    std::vector<std::vector<int>> candidates{median};
    for (const PosteriorDraw& d : draws) candidates.push_back(d.positions);
    for (std::vector<int>& c : candidates) o.keepSoilWaterOrder(c);
    std::vector<Simulated> sims;
    runs.run(candidates, sims);
    if (!sims.front().defined) return out;

    const std::size_t n = static_cast<std::size_t>(o.years());
    const std::vector<double> medianIndex = standardized(o.series(sims.front()), calibration);
    SplitMix64 random(seed * 0xD1B54A32D192ED03ull + 7);  // for the noise
    std::vector<std::vector<double>> indices, noisy;  // [draw][year]
    for (std::size_t k = 0; k < draws.size(); ++k) {
        if (!sims[k + 1].defined) continue;
        std::vector<double> x = standardized(o.series(sims[k + 1]), calibration), y(n + 1, 0);
        // The chronology the draw predicts: its index plus AR(1) errors,
        // each run of consecutive years starting from the stationary
        // distribution, as the likelihood has them.
        const double sigma = draws[k].sigma, phi = draws[k].phi;
        const double stationary = sigma / std::sqrt(1 - phi * phi);
        double e = 0;
        for (std::size_t i = 1; i <= n; ++i) {
            const bool follows = i > 1 && o.year(static_cast<int>(i)) == o.year(static_cast<int>(i) - 1) + 1;
            e = follows ? phi * e + sigma * standardNormal(random) : stationary * standardNormal(random);
            y[i] = x[i] + e;
        }
        indices.push_back(std::move(x));
        noisy.push_back(std::move(y));
    }
    if (indices.empty()) return out;
    out.draws = static_cast<int>(indices.size());

    const std::vector<double> chronology = standardized(o.chronologySeries(), calibration);
    std::vector<double> mean(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        std::vector<double> xs, ys;
        for (std::size_t k = 0; k < indices.size(); ++k) xs.push_back(indices[k][i]), ys.push_back(noisy[k][i]);
        PredictiveYear y;
        y.year = o.year(static_cast<int>(i));
        y.median = medianIndex[i];
        for (double v : xs) y.mean += v;
        y.mean /= static_cast<double>(xs.size());
        mean[i] = y.mean;
        y.meanLow = quantile(xs, 0.05);
        y.meanHigh = quantile(xs, 0.95);
        y.low = quantile(ys, 0.05);
        y.high = quantile(ys, 0.95);
        y.chronology = chronology[i];
        y.calibration = i < calibration.size() && calibration[i];
        y.verification = i < verification.size() && verification[i];
        out.years.push_back(y);
    }
    const std::vector<double> observed = o.chronologySeries();
    out.calibrationR = correlationOver(mean, observed, calibration);
    out.medianCalibrationR = correlationOver(medianIndex, observed, calibration);
    if (std::count(verification.begin(), verification.end(), 1) > 0) {
        out.verificationR = correlationOver(mean, observed, verification);
        out.medianVerificationR = correlationOver(medianIndex, observed, verification);
    }
    return out;
}

}  // namespace arbolab

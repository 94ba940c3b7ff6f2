#include "calibrate/posterior.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "calibrate/dream_zs.hpp"
#include "calibrate/skill.hpp"
#include "platform/split_mix64.hpp"
#include "platform/sample_statistics.hpp"

namespace arbolab {
namespace {

constexpr double MINUS_INFINITY = -std::numeric_limits<double>::infinity();
constexpr double LOG_2PI = 1.8378770664093453;
constexpr double PHI_LIMIT = 0.95;
const double LOG_SIGMA_LOW = std::log(0.05), LOG_SIGMA_HIGH = std::log(5.0);


// The chains: 16, two lockstep batches of eight; DREAM(ZS) needs few
// chains, as its proposals come from the archive, not from the others.
constexpr int CHAINS = 16;
// Generations for a split R-hat over the second half of the chains: seven
// states, of which the last four are split in two halves of two.
constexpr int LEAST_GENERATIONS = 6;
// Prior draws the archive starts with, per dimension (Vrugt 2016: 10 d).
constexpr std::size_t ARCHIVE_PER_DIMENSION = 10;

int rounded(double v, int low, int high) { return std::clamp(static_cast<int>(std::lround(v)), low, high); }

double normal(SplitMix64& random) {  // Box & Muller (1958)
    const double u = std::max(random.uniform(), 1e-300), v = random.uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
}

}  // namespace

double ar1LogLikelihood(const std::vector<double>& x, const std::vector<double>& y, const YearMask& years, double sigma, double phi) {
    const std::vector<double> xs = standardized(x, years), ys = standardized(y, years);
    bool varies = false;
    for (std::size_t i = 1; i < years.size(); ++i) varies = varies || (years[i] && xs[i] != 0);
    if (!varies) return MINUS_INFINITY;
    const double s2 = sigma * sigma, stationary = s2 / (1 - phi * phi);
    double ll = 0, previous = 0;
    bool inRun = false;
    for (std::size_t i = 1; i < years.size(); ++i) {
        if (!years[i]) {
            inRun = false;
            continue;
        }
        const double e = ys[i] - xs[i];
        if (!inRun) {
            ll += -0.5 * (LOG_2PI + std::log(stationary) + e * e / stationary);
        } else {
            const double u = e - phi * previous;
            ll += -0.5 * (LOG_2PI + std::log(s2) + u * u / s2);
        }
        previous = e;
        inRun = true;
    }
    return ll;
}

PosteriorFit posteriorFit(Fitting& fit, long budget, unsigned long long seed, double priorWidth, const std::vector<int>& anchor) {
    const Objective& o = fit.runs().objective();
    const auto& bars = o.free();
    const std::vector<int>& start = o.startPositions();
    const std::size_t d = bars.size(), dim = d + 2;
    const std::vector<double> y = o.chronologySeries();
    const bool anchored = anchor.size() == d;
    std::vector<char> held(dim, 0);  // the bars the anchor left at the start
    for (std::size_t f = 0; f < d; ++f) held[f] = anchored && anchor[f] == start[f];
    PosteriorFit out;
    out.walkers = CHAINS;

    auto logPrior = [&](const std::vector<double>& t) {
        double lp = 0;
        for (std::size_t f = 0; f < d; ++f) {
            if (t[f] < bars[f]->min - 0.5 || t[f] > bars[f]->max + 0.5) return MINUS_INFINITY;
            if (priorWidth > 0 || o.isClimate(f)) {  // the climate's prior is its own
                const double z = (t[f] - start[f]) / o.priorDeviation(f, priorWidth);
                lp -= 0.5 * z * z;
            }
        }
        if (t[d] < LOG_SIGMA_LOW || t[d] > LOG_SIGMA_HIGH || std::fabs(t[d + 1]) >= PHI_LIMIT) return MINUS_INFINITY;
        return lp;
    };
    const LogDensityBatch logPosterior = [&](const std::vector<std::vector<double>>& points, std::vector<double>& lp) {
        lp.assign(points.size(), MINUS_INFINITY);
        std::vector<std::vector<int>> candidates;
        std::vector<std::size_t> of;
        for (std::size_t k = 0; k < points.size(); ++k) {
            lp[k] = logPrior(points[k]);
            if (lp[k] == MINUS_INFINITY) continue;
            std::vector<int> p(d);
            for (std::size_t f = 0; f < d; ++f) p[f] = rounded(points[k][f], bars[f]->min, bars[f]->max);
            candidates.push_back(std::move(p));
            of.push_back(k);
        }
        if (candidates.empty()) return;
        std::vector<Simulated> sims;
        (void)fit.evaluate(std::move(candidates), &sims);
        for (std::size_t c = 0; c < of.size(); ++c) {
            const std::vector<double>& t = points[of[c]];
            lp[of[c]] = sims[c].defined ? lp[of[c]] + ar1LogLikelihood(o.series(sims[c]), y, fit.years(), std::exp(t[d]), t[d + 1])
                                        : MINUS_INFINITY;
        }
    };

    // The chains start in a small ball about the start (a tenth of each
    // span), or half of them about the anchor, with the noise near what a
    // weak fit leaves; the archive their proposals are drawn from starts
    // with draws from the prior.
    SplitMix64 random(seed * 0x9E3779B97F4A7C15ull + 1);  // for the starting points and the archive
    auto about = [&](const std::vector<int>& centre) {
        std::vector<double> t(dim);
        for (std::size_t f = 0; f < d; ++f) {
            const double span = std::max(1, bars[f]->max - bars[f]->min);
            t[f] = held[f] ? start[f]
                           : std::clamp(centre[f] + 0.1 * span * (2 * random.uniform() - 1), bars[f]->min - 0.49, bars[f]->max + 0.49);
        }
        t[d] = std::log(1.0) + 0.2 * (2 * random.uniform() - 1);
        t[d + 1] = 0.3 * (2 * random.uniform() - 1);
        return t;
    };
    std::vector<std::vector<double>> walkers;
    for (int w = 0; w < out.walkers; ++w) walkers.push_back(about(anchored && w % 2 ? anchor : start));
    std::vector<std::vector<double>> archive;
    for (std::size_t k = 0; k < ARCHIVE_PER_DIMENSION * dim; ++k) {
        std::vector<double> t(dim);
        for (std::size_t f = 0; f < d; ++f) {
            const double span = std::max(1, bars[f]->max - bars[f]->min);
            const double drawn = held[f] ? start[f]
                                 : priorWidth > 0 ? start[f] + priorWidth * span * normal(random)
                                                  : bars[f]->min - 0.5 + (span + 1) * random.uniform();
            t[f] = std::clamp(drawn, bars[f]->min - 0.49, bars[f]->max + 0.49);
        }
        t[d] = LOG_SIGMA_LOW + (LOG_SIGMA_HIGH - LOG_SIGMA_LOW) * random.uniform();
        t[d + 1] = PHI_LIMIT * (2 * random.uniform() - 1);
        archive.push_back(std::move(t));
    }
    DreamSettings sampling;
    sampling.held = held;
    // Proposals outside the priors' support cost no run, so the chains run
    // until the budget is spent (one run kept for the answer), not for a
    // fixed count: the same generations on any number of threads.
    EnsembleChain chain;
    // The runs kept for the answer: its own, and the thinned draws' from
    // which it is chosen.
    // the draws' only from what the least chains leave.
    const long draws = std::min({static_cast<long>(PREDICTIVE_DRAWS), budget / 10, std::max(0L, budget - posteriorLeastRuns())});
    const long kept = 1 + draws;
    {
        const CandidateRuns::Cap cap(fit.runs(), std::max(1L, budget - kept));
        sampling.generations = static_cast<int>(std::min<long>(budget, std::numeric_limits<int>::max()));
        chain = dreamZs(logPosterior, std::move(walkers), std::move(archive), sampling, seed, [&] { return fit.stopped(); });
    }
    out.steps = static_cast<int>(chain.points.size()) - 1;
    out.acceptance = chain.acceptance;
    const std::size_t from = chain.points.size() / 2;  // the first half is burn-in
    out.rHat = largestRHat(chain, from);
    // Chains too short for R-hat have not sampled: their median would be
    // the ball they started in, not a posterior's. No answer, and no run for it.
    if (std::isnan(out.rHat)) return out;
    out.draws = thinnedDraws(chain, from, bars, PREDICTIVE_DRAWS);

    std::vector<int> answer(d);
    out.low.resize(d), out.high.resize(d);
    for (std::size_t f = 0; f < d; ++f) {
        std::vector<double> v;
        for (std::size_t i = from; i < chain.points.size(); ++i)
            for (const auto& p : chain.points[i]) v.push_back(p[f]);
        answer[f] = rounded(quantile(v, 0.5), bars[f]->min, bars[f]->max);
        out.low[f] = rounded(quantile(v, 0.025), bars[f]->min, bars[f]->max);
        out.high[f] = rounded(quantile(v, 0.975), bars[f]->min, bars[f]->max);
    }
    if (draws > 0) {
        std::vector<PosteriorDraw> some;  // evenly over the thinned draws, as they are over the chains
        const std::size_t take = std::min(out.draws.size(), static_cast<std::size_t>(draws));
        for (std::size_t k = 0; k < take; ++k) some.push_back(out.draws[k * out.draws.size() / take]);
        if (const std::optional<std::vector<int>> nearest = nearestToPredictiveMean(fit, some)) answer = *nearest;
    }
    for (std::size_t f = 0; f < d; ++f) out.low[f] = std::min(out.low[f], answer[f]), out.high[f] = std::max(out.high[f], answer[f]);
    out.answer = fit.evaluate(std::move(answer));
    return out;
}

std::optional<std::vector<int>> nearestToPredictiveMean(Fitting& fit, const std::vector<PosteriorDraw>& draws) {
    const Objective& o = fit.runs().objective();
    std::vector<std::vector<int>> candidates;
    for (const PosteriorDraw& draw : draws) {
        candidates.push_back(draw.positions);
        o.keepSoilWaterOrder(candidates.back());
    }
    if (candidates.empty()) return std::nullopt;
    std::vector<Simulated> sims;
    (void)fit.evaluate(candidates, &sims);
    std::vector<std::vector<double>> indices;
    std::vector<std::size_t> of;
    for (std::size_t k = 0; k < sims.size(); ++k)
        if (sims[k].defined) indices.push_back(standardized(o.series(sims[k]), fit.years())), of.push_back(k);
    if (indices.empty()) return std::nullopt;
    const std::size_t n = indices.front().size();
    std::vector<double> mean(n, 0);
    for (const auto& x : indices)
        for (std::size_t i = 0; i < n; ++i) mean[i] += x[i] / static_cast<double>(indices.size());
    std::vector<char> every(n, 1);
    every[0] = 0;  // the series run from year 1
    std::size_t best = 0;
    double bestR = -2;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        const double r = correlationOver(indices[k], mean, every);
        if (r > bestR) bestR = r, best = k;
    }
    return candidates[of[best]];
}

long posteriorLeastRuns() { return CHAINS * (1 + LEAST_GENERATIONS) + 1; }

}  // namespace arbolab

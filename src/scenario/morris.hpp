#pragma once
// Screening of many inputs by elementary effects (Morris 1991), each
// effect taken from a base point to a second point along one input at a
// time: the radial design (Campolongo, Saltelli & Cariboni 2011), with the
// mean absolute effect mu* (Campolongo, Cariboni & Saltelli 2007). And the
// variance-based indices of Sobol' by the estimators of Saltelli et al.
// (2010): first order (their eq. for S_i) and total (Jansen's).
// Inputs live in the unit cube; a discrete input (a trackbar) takes the
// points j / steps only.
#include <cstdint>
#include <functional>
#include <vector>
#include "platform/split_mix64.hpp"

namespace arbolab {

// A model of k inputs in [0, 1] giving several outputs.
using UnitModel = std::function<std::vector<double>(const std::vector<double>&)>;
// Evaluates every point (any order, any thread); returns one output row per point.
using BatchModel = std::function<std::vector<std::vector<double>>(const std::vector<std::vector<double>>&)>;

// Per input: steps of a discrete input (its positions - 1), 0 for a continuous one.
struct UnitInputs {
    std::vector<int> steps;
    int k() const noexcept { return static_cast<int>(steps.size()); }
};

// Uniform doubles in [0, 1) from a 64-bit generator that gives the same
// numbers on every machine (splitmix64).
class UnitRandom {
public:
    explicit UnitRandom(std::uint64_t seed) : bits_(seed) {}
    double next();

private:
    SplitMix64 bits_;
};

struct MorrisEffects {
    // [output][input]
    std::vector<std::vector<double>> muStar, mu, sigma;
};

// r radial rows of k + 1 points each: a base point, then the base with
// input j moved to the second point's value, j = 0..k-1. A discrete
// input's second value differs from its base value.
std::vector<std::vector<double>> radialDesign(const UnitInputs& inputs, int r, std::uint64_t seed);
// Effects of each input on each output from the model's values at the design's points.
MorrisEffects morrisEffects(const std::vector<std::vector<double>>& design, const std::vector<std::vector<double>>& values, int k);

struct SobolIndices {
    std::vector<std::vector<double>> first, total;  // [output][input]
};

// N base rows: the points of A, B and each A with column j from B (N (k + 2) points).
std::vector<std::vector<double>> sobolDesign(const UnitInputs& inputs, int N, std::uint64_t seed);
SobolIndices sobolIndices(const std::vector<std::vector<double>>& values, int N, int k);

}  // namespace arbolab

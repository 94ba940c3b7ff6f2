#include "scenario/morris.hpp"

#include <cmath>
#include <limits>

namespace arbolab {

namespace {

// A value of input j: continuous as drawn, discrete snapped to j / steps.
double snapped(double u, int steps) { return steps > 0 ? std::round(u * steps) / steps : u; }

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double UnitRandom::next() { return bits_.uniform(); }

std::vector<std::vector<double>> radialDesign(const UnitInputs& in, int r, std::uint64_t seed) {
    UnitRandom random(seed);
    const int k = in.k();
    std::vector<std::vector<double>> points;
    for (int t = 0; t < r; ++t) {
        std::vector<double> a(static_cast<std::size_t>(k)), b(static_cast<std::size_t>(k));
        for (int j = 0; j < k; ++j) a[static_cast<std::size_t>(j)] = snapped(random.next(), in.steps[static_cast<std::size_t>(j)]);
        for (int j = 0; j < k; ++j) {
            const int steps = in.steps[static_cast<std::size_t>(j)];
            double v = snapped(random.next(), steps);
            // A step of zero measures nothing: draw again (a discrete input has at least two values).
            while (v == a[static_cast<std::size_t>(j)] && steps != 0) v = snapped(random.next(), steps);
            b[static_cast<std::size_t>(j)] = v;
        }
        points.push_back(a);
        for (int j = 0; j < k; ++j) {
            std::vector<double> x = a;
            x[static_cast<std::size_t>(j)] = b[static_cast<std::size_t>(j)];
            points.push_back(std::move(x));
        }
    }
    return points;
}

MorrisEffects morrisEffects(const std::vector<std::vector<double>>& design, const std::vector<std::vector<double>>& values, int k) {
    const std::size_t K = static_cast<std::size_t>(k), rows = design.size() / (K + 1);
    const std::size_t outputs = values.empty() ? 0 : values.front().size();
    MorrisEffects e;
    e.muStar.assign(outputs, std::vector<double>(K, 0));
    e.mu = e.sigma = e.muStar;
    for (std::size_t o = 0; o < outputs; ++o)
        for (std::size_t j = 0; j < K; ++j) {
            std::vector<double> effects;
            for (std::size_t t = 0; t < rows; ++t) {
                const std::size_t base = t * (K + 1);
                const double step = design[base + 1 + j][j] - design[base][j];
                const double d = values[base + 1 + j][o] - values[base][o];
                if (step == 0) continue;
                // An output undefined at either point gives no effect.
                if (std::isfinite(d)) effects.push_back(d / step);
            }
            if (effects.empty()) {
                e.muStar[o][j] = e.mu[o][j] = e.sigma[o][j] = NaN;
                continue;
            }
            double sum = 0, sumAbs = 0;
            for (double x : effects) sum += x, sumAbs += std::fabs(x);
            const double n = static_cast<double>(effects.size());
            e.mu[o][j] = sum / n;
            e.muStar[o][j] = sumAbs / n;
            double ss = 0;
            for (double x : effects) ss += (x - e.mu[o][j]) * (x - e.mu[o][j]);
            e.sigma[o][j] = effects.size() > 1 ? std::sqrt(ss / (n - 1)) : 0;
        }
    return e;
}

std::vector<std::vector<double>> sobolDesign(const UnitInputs& in, int N, std::uint64_t seed) {
    UnitRandom random(seed);
    const int k = in.k();
    std::vector<std::vector<double>> A(static_cast<std::size_t>(N)), B(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i)
        for (auto* m : {&A, &B})
            for (int j = 0; j < k; ++j)
                (*m)[static_cast<std::size_t>(i)].push_back(snapped(random.next(), in.steps[static_cast<std::size_t>(j)]));
    std::vector<std::vector<double>> points(A);
    points.insert(points.end(), B.begin(), B.end());
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < N; ++i) {
            std::vector<double> x = A[static_cast<std::size_t>(i)];
            x[static_cast<std::size_t>(j)] = B[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            points.push_back(std::move(x));
        }
    return points;
}

SobolIndices sobolIndices(const std::vector<std::vector<double>>& values, int N, int k) {
    const std::size_t n = static_cast<std::size_t>(N), K = static_cast<std::size_t>(k);
    const std::size_t outputs = values.empty() ? 0 : values.front().size();
    SobolIndices s;
    s.first.assign(outputs, std::vector<double>(K, NaN));
    s.total = s.first;
    for (std::size_t o = 0; o < outputs; ++o) {
        // The variance of the output over A and B together.
        double sum = 0, sumSq = 0;
        std::size_t m = 0;
        for (std::size_t i = 0; i < 2 * n; ++i) {
            const double v = values[i][o];
            if (!std::isfinite(v)) continue;
            sum += v, sumSq += v * v, ++m;
        }
        if (m < 2) continue;
        const double mean = sum / static_cast<double>(m);
        const double V = sumSq / static_cast<double>(m) - mean * mean;
        if (!(V > 0)) continue;
        for (std::size_t j = 0; j < K; ++j) {
            double first = 0, total = 0;
            std::size_t used = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double fA = values[i][o], fB = values[n + i][o], fAB = values[2 * n + j * n + i][o];
                if (!std::isfinite(fA) || !std::isfinite(fB) || !std::isfinite(fAB)) continue;
                first += fB * (fAB - fA);
                total += (fA - fAB) * (fA - fAB);
                ++used;
            }
            if (used == 0) continue;
            s.first[o][j] = first / static_cast<double>(used) / V;
            s.total[o][j] = total / (2.0 * static_cast<double>(used)) / V;
        }
    }
    return s;
}

}  // namespace arbolab

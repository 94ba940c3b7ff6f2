#include "model/lockstep.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "model/response.hpp"
#include "platform/errors.hpp"

// A 64-byte vector passed between functions would change the calling
// convention without AVX-512; every function below is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace arbolab {
namespace {

constexpr int L = LOCKSTEP_LANES;
// Two doubles: the vector every x86-64 processor has. Element-wise IEEE
// operations, so each lane computes exactly what the scalar code computes.
// The sets are stepped as L / W such vectors, one after the other within
// each day, so that the processor overlaps their chains.
constexpr int W = 2;
constexpr int C = L / W;
using V = double __attribute__((vector_size(W * sizeof(double)), aligned(sizeof(double))));
using I = std::int64_t __attribute__((vector_size(W * sizeof(std::int64_t)), aligned(sizeof(std::int64_t))));  // masks

inline V splat(double s) {
    V v;
    for (int l = 0; l < W; ++l) v[l] = s;
    return v;
}
inline V load(const double* p) { return *reinterpret_cast<const V*>(p); }
inline void store(V v, double* p) { *reinterpret_cast<V*>(p) = v; }

// TFUNC_PRO lane by lane: the rule that holds last wins, so the one
// division needed is that of the winning slope.
inline V tfunc(V X, V A1, V A2, V A3, V A4) {
    const V zero = splat(0), one = splat(1);
    const I c1 = (A1 < X) & (X <= A2);
    const I c2 = (A2 < X) & (X <= A3);
    const I c3 = (A3 < X) & (X < A4);
    const V q = (c3 ? A4 - X : X - A1) / (c3 ? A4 - A3 : A2 - A1);
    V r = c3 ? q : c2 ? one : c1 ? q : zero;
    r = r <= zero ? zero : r;
    return r > one ? one : r;
}

inline V min1(V a, V b) { return a < b ? a : b; }

// The sets of one vector: their parameters, and what a year carries.
// Day numbers are whole doubles, compared as every target compares those.
struct Chunk {
    V p1, p2, p3, p4, p5, p10, p11, p13, p14, p16, p17, p18, p19, p21, p22, p31, vcr;
    V beg, modDay, preMod, seasonFrom;      // of the year
    V moist, snow, grPrev, enddep, endgr1;  // of the day
    V moistStart, snowStart, precIn;        // from the year before
};

}  // namespace

namespace {
std::atomic<std::uint64_t> climateIds{0};
}

LockstepClimate::LockstepClimate(double P6, double P23, double P25, int K1, int K4)
    : id_(++climateIds), P6_(P6), P23_(P23), P25_(P25), K1_(K1), K4_(K4) {
    if (K1 != 0 && K1 != 1) throw InputError("The soil thaw switch K[1] must be 0 or 1");
}

void LockstepClimate::addYear(const ARRAY366& TEM_IN, const ARRAY366& PRE, int M, const ARRAY366& DL) {
    id_ = ++climateIds;
    const std::size_t at = tem_.size();
    for (auto* v : {&tem_, &pre_, &dl_, &totalTemp_, &laterMax_, &windowSum_}) v->resize(at + STRIDE, 0);
    temIndex_.resize(at + STRIDE, 0);
    days_.push_back(M);
    double* TEM = &tem_[at];
    for (int i = 1; i <= 366; ++i) {
        TEM[i] = TEM_IN[i] + P6_;
        pre_[at + i] = PRE[i];
        dl_[at + i] = DL[i];
        const auto [it, added] = indexOf_.try_emplace(std::bit_cast<std::uint64_t>(TEM[i]), 0);
        if (added) {
            if (distinct_.size() > 0xFFFF) throw InputError("Too many distinct temperatures for the lockstep model");
            it->second = static_cast<std::uint16_t>(distinct_.size());
            distinct_.push_back(TEM[i]);
        }
        temIndex_[at + i] = it->second;
    }
    // As GRRT50 computes them, in the same order.
    double* TT = &totalTemp_[at];
    for (int i = 10; i <= M; ++i) {
        double s = 0;
        for (int j = i - 9; j <= i; ++j) s += TEM[j];
        TT[i] = s;
    }
    double* LM = &laterMax_[at];
    if (M >= 1) {
        LM[M] = TT[M];
        for (int j = M - 1; j >= 1; --j) LM[j] = MAX(TT[j], LM[j + 1]);
    }
    for (int i0 = 1; i0 <= 356; ++i0) {
        double s = 0;
        for (int j = i0; j <= i0 + 10; ++j) s += TEM[j];
        windowSum_[at + i0] = s;
    }
}

LockstepModel::LockstepModel(const LockstepClimate& climate) : c_(climate) {
    grow_.resize(LockstepClimate::STRIDE * L);
    depth_.resize(LockstepClimate::STRIDE * L);
}

const std::vector<double>& LockstepModel::transpirationFactors(const LockstepClimate& climate, double C3) {
    // At most a thousand sets of factors, and a quarter of a million of them in all (2 MB).
    if (exps_.size() >= 1024 || expsHeld_ + climate.distinct_.size() > (std::size_t{1} << 18)) exps_.clear(), expsHeld_ = 0;
    // Keyed by the climate too: sets on climates of their own have their own temperatures.
    const std::uint64_t key = std::bit_cast<std::uint64_t>(C3) ^ (climate.id_ * 0x9E3779B97F4A7C15ull);
    auto [it, added] = exps_.try_emplace(key);
    if (added || it->second.climate != climate.id_ || it->second.C3 != std::bit_cast<std::uint64_t>(C3)) {
        it->second.climate = climate.id_;
        it->second.C3 = std::bit_cast<std::uint64_t>(C3);
        expsHeld_ += climate.distinct_.size() - it->second.values.size();
        it->second.values.resize(climate.distinct_.size());
        for (std::size_t d = 0; d < climate.distinct_.size(); ++d) it->second.values[d] = std::exp(C3 * climate.distinct_[d]);
    }
    return it->second.values;
}

void LockstepModel::run(const ARRAY30* const* P, const double* VCR, int lanes, double* growth, LockstepWater* water, int* seasons) {
    step<false>(nullptr, P, VCR, lanes, growth, water, seasons);
}

void LockstepModel::runEach(const LockstepClimate* const* climates, const ARRAY30* const* P, const double* VCR, int lanes,
                            double* growth, LockstepWater* water) {
    if (lanes < 1 || lanes > L) throw InputError("The lockstep model runs 1 to 8 sets at once");
    for (int l = 0; l < lanes; ++l)
        if (climates[l]->days_ != c_.days_ || climates[l]->P25_ != c_.P25_ || climates[l]->K1_ != c_.K1_ ||
            climates[l]->K4_ != c_.K4_ || climates[l]->P23_ != c_.P23_)
            throw InputError("The lockstep model runs sets on climates of the same years and switches only");
    step<true>(climates, P, VCR, lanes, growth, water, nullptr);
}

template <bool EACH>
void LockstepModel::step(const LockstepClimate* const* climatesIn, const ARRAY30* const* Pin, const double* VCRin, int lanes,
                         double* growth, LockstepWater* water, int* seasons) {
    if (lanes < 1 || lanes > L) throw InputError("The lockstep model runs 1 to 8 sets at once");
    // Lanes beyond `lanes` repeat the last set: their results are dropped.
    const ARRAY30* P[L];
    for (int l = 0; l < L; ++l) P[l] = Pin[std::min(l, lanes - 1)];
    // Each set's climate: this model's, or the set's own.
    const LockstepClimate* cl[L];
    for (int l = 0; l < L; ++l) cl[l] = EACH ? climatesIn[std::min(l, lanes - 1)] : &c_;
    const V zero = splat(0);
    Chunk ch[C];
    for (int k = 0; k < C; ++k) {
        auto param = [&](int n) {
            V v;
            for (int l = 0; l < W; ++l) v[l] = (*P[k * W + l])[n];
            return v;
        };
        Chunk& c = ch[k];
        c.p1 = param(1), c.p2 = param(2), c.p3 = param(3), c.p4 = param(4), c.p5 = param(5), c.p10 = param(10);
        c.p11 = param(11), c.p13 = param(13), c.p14 = param(14), c.p16 = param(16), c.p17 = param(17);
        c.p18 = param(18), c.p19 = param(19), c.p21 = param(21), c.p22 = param(22), c.p31 = param(31);
        for (int l = 0; l < W; ++l) c.vcr[l] = VCRin[std::min(k * W + l, lanes - 1)];
        c.moistStart = c.p10;
        c.snowStart = splat(c_.P23_);
        c.precIn = zero;
    }
    const bool thaw = c_.K1_ == 1, snowOn = c_.K4_ != 0;

    // The temperature rate and the transpiration factor of each distinct
    // temperature, per set: the days look them up. A set on a climate of its
    // own looks up its own climate's temperatures, in a row of its own
    // (rate and factor side by side, one cache line a day).
    std::size_t rowLength = 0;
    if constexpr (EACH) {
        for (int l = 0; l < L; ++l) rowLength = std::max(rowLength, 2 * cl[l]->distinct_.size());
        laneTable_.resize(rowLength * L);
        for (int k = 0; k < C; ++k)
            for (int j = 0; j < W; ++j) {
                const int l = k * W + j;
                const std::vector<double>& distinct = cl[l]->distinct_;
                const std::vector<double>& e = transpirationFactors(*cl[l], (*P[l])[15]);
                double* row = &laneTable_[static_cast<std::size_t>(l) * rowLength];
                for (std::size_t d = 0; d < distinct.size(); ++d) {
                    row[2 * d] = tfunc(splat(distinct[d]), ch[k].p1, ch[k].p2, ch[k].p3, ch[k].p4)[j];
                    row[2 * d + 1] = e[d];
                }
            }
    } else {
        const std::size_t D = c_.distinct_.size();
        temperatureRate_.resize(D * L);
        temperatureExp_.resize(D * L);
        for (std::size_t d = 0; d < D; ++d)
            for (int k = 0; k < C; ++k)
                store(tfunc(splat(c_.distinct_[d]), ch[k].p1, ch[k].p2, ch[k].p3, ch[k].p4), &temperatureRate_[d * L + k * W]);
        for (int l = 0; l < L; ++l) {
            const std::vector<double>& e = transpirationFactors(c_, (*P[l])[15]);
            for (std::size_t d = 0; d < D; ++d) temperatureExp_[d * L + static_cast<std::size_t>(l)] = e[d];
        }
    }
    if (water)
        for (int l = 0; l < lanes; ++l) water[l] = LockstepWater{};

    for (int y = 0; y < c_.years(); ++y) {
        const int M = c_.days_[static_cast<std::size_t>(y)];
        const std::size_t at = static_cast<std::size_t>(y) * LockstepClimate::STRIDE;
        const double* TEM = &c_.tem_[at];
        const double* PRE = &c_.pre_[at];
        const double* DL = &c_.dl_[at];
        const double* TT = &c_.totalTemp_[at];
        const double* LM = &c_.laterMax_[at];
        const std::uint16_t* TI = &c_.temIndex_[at];
        // Each set's own climate's days.
        const double *tem[L], *rainOf[L], *tt[L], *lm[L], *ws[L];
        const std::uint16_t* ti[L];
        for (int l = 0; l < L; ++l) {
            tem[l] = &cl[l]->tem_[at], rainOf[l] = &cl[l]->pre_[at], tt[l] = &cl[l]->totalTemp_[at];
            lm[l] = &cl[l]->laterMax_[at], ws[l] = &cl[l]->windowSum_[at], ti[l] = &cl[l]->temIndex_[at];
        }
        // Sets on climates of their own: the year's days of every set laid
        // out side by side first, as the shared climate's are, so that the
        // day loop loads them as vectors.
        constexpr std::size_t RATE = 0, FACTOR = 1, RAIN = 2, LATER = 3, MELT = 4, COLD = 5, ROWS = 6;
        if constexpr (EACH) {
            dayRows_.resize(static_cast<std::size_t>(LockstepClimate::STRIDE) * ROWS * L);
            for (int i = 1; i <= M; ++i) {
                double* r = &dayRows_[static_cast<std::size_t>(i) * ROWS * L];
                for (int l = 0; l < L; ++l) {
                    const double* entry = &laneTable_[static_cast<std::size_t>(l) * rowLength + 2 * static_cast<std::size_t>(ti[l][i])];
                    const bool coldL = tem[l][i] <= c_.P25_;
                    r[RATE * L + l] = entry[0];
                    r[FACTOR * L + l] = entry[1];
                    r[RAIN * L + l] = rainOf[l][i];
                    r[LATER * L + l] = lm[l][i];
                    r[MELT * L + l] = coldL ? 0 : tem[l][i] - c_.P25_;
                    r[COLD * L + l] = coldL ? 1 : 0;
                }
            }
        }
        // Row `row` of day i of chunk k's sets.
        auto dayRow = [&](std::size_t row, int k, int i) {
            return load(&dayRows_[(static_cast<std::size_t>(i) * ROWS + row) * L + static_cast<std::size_t>(k * W)]);
        };

        int lastBeg = 0;
        for (int k = 0; k < C; ++k) {
            Chunk& c = ch[k];
            // Growth start: the first day whose 10-day sum passes Tbeg and
            // whose temperature passes T1.
            c.beg = zero;
            for (int l = 0; l < W; ++l) {
                const ARRAY30& p = *P[k * W + l];
                const double* TTl = EACH ? tt[k * W + l] : TT;
                const double* TEMl = EACH ? tem[k * W + l] : TEM;
                for (int i = 1; i <= M; ++i)
                    if (TTl[i] > p[22] && TEMl[i] > p[1]) {
                        c.beg[l] = i;
                        lastBeg = std::max(lastBeg, i);
                        break;
                    }
            }
            c.modDay = c.beg >= 2 ? c.beg - 1 : splat(-1);
            c.seasonFrom = c.beg > 0 ? c.beg : splat(1 << 20);
            c.moist = c.moistStart;
            c.snow = c.snowStart;
            c.grPrev = c.enddep = c.endgr1 = zero;
        }
        // Pre-season precipitation lands on the day before the start.
        for (int k = 0; k < C; ++k) {
            Chunk& c = ch[k];
            V total = c.precIn;
            for (int i = 1; i <= lastBeg - 1; ++i) total = splat(i) <= c.beg - 1 ? total + (EACH ? dayRow(RAIN, k, i) : splat(PRE[i])) : total;
            c.preMod = 0.6 * total;
        }

        if (thaw) {
            for (int l = 0; l < L; ++l) {
                const ARRAY30& p = *P[l];
                const double* temL = tem[l];  // the set's own
                int MM = 0;
                if (p[7] > 0) {
                    MM = 366;
                    for (int i0 = 1; i0 <= 356; ++i0)
                        if (ws[l][i0] >= p[7]) {
                            MM = i0 + 10;
                            break;
                        }
                }
                const int firstThawDay = MM < 1 ? 2 : MM + 1;
                double* dep = &depth_[static_cast<std::size_t>(l)];
                for (int i = 1; i < firstThawDay && i <= M; ++i) dep[i * L] = 0;
                for (int i = firstThawDay; i <= M; ++i) {
                    double d = dep[(i - 1) * L] + p[8] * temL[i - 1] * std::exp(-p[9] * dep[(i - 1) * L]);
                    if (d <= 0) d = 0;
                    if (d > p[13]) d = p[13];
                    dep[i * L] = d;
                }
            }
        }

        for (int i = 1; i <= M - 1; ++i) {
            const std::size_t d = TI[i];
            const V iv = splat(i);
            const bool cold = TEM[i] <= c_.P25_;
            const double melt = cold ? 0 : TEM[i] - c_.P25_;
            for (int k = 0; k < C; ++k) {
                Chunk& c = ch[k];
                const std::size_t lane = static_cast<std::size_t>(k * W);
                // The day's temperature rate and transpiration factor, rain, snow melt and later sums.
                V rate, factor, rain, laterMax, meltV;
                I coldV;
                if constexpr (EACH) {
                    rate = dayRow(RATE, k, i);
                    factor = dayRow(FACTOR, k, i);
                    rain = dayRow(RAIN, k, i);
                    laterMax = dayRow(LATER, k, i);
                    meltV = dayRow(MELT, k, i);
                    coldV = dayRow(COLD, k, i) != zero;
                } else {
                    rate = load(&temperatureRate_[d * L + lane]);
                    factor = load(&temperatureExp_[d * L + lane]);
                    rain = splat(PRE[i]);
                    laterMax = splat(LM[i]);
                    meltV = splat(melt);
                    coldV = cold ? I{-1, -1} : I{0, 0};
                }
                const V trw = tfunc(c.moist, c.p17, c.p18, c.p19, c.p5);
                V dep = c.p13, depNext = c.p13, sm = trw;
                if (thaw) {
                    dep = load(&depth_[static_cast<std::size_t>(i) * L + lane]);
                    depNext = load(&depth_[static_cast<std::size_t>(i + 1) * L + lane]);
                    sm = (dep / c.p13) * trw;
                }
                const V gr = min1(rate, sm) * (c.p31 * DL[i]);
                store(gr, &grow_[static_cast<std::size_t>(i) * L + lane]);

                const I ends = (c.enddep == 0) & (iv > c.beg + 14) & (gr < c.vcr) & (c.grPrev < c.vcr);
                c.endgr1 = ends ? iv - 1 : c.endgr1;
                c.enddep = ends ? (laterMax >= c.p22 ? zero : iv - 1) : c.enddep;  // withdrawn when later sums reach Tbeg

                const V tr = (c.p14 * gr) * factor;
                const V pre = iv == c.modDay ? c.preMod : rain;
                V xmelt = zero;
                if (snowOn) {
                    const V prsnow = coldV ? pre : zero;
                    const V next = c.snow - meltV + prsnow;
                    const I gone = next <= zero;
                    xmelt = gone ? prsnow + c.snow : meltV;  // no more melts than there was
                    c.snow = gone ? zero : next;
                }
                const V k6 = min1(c.p16 * pre, c.p11);
                const V md = c.moist * dep;
                const V w = md + k6 - tr + min1(xmelt, c.p11) - md * c.p21;
                const V smoist = w <= zero ? zero : w;
                V next = thaw ? (((depNext > zero) & (dep > zero)) ? smoist / depNext : c.moist) : smoist / c.p13;
                next = iv < c.beg - 1 ? c.moist : next;
                next = ((c.enddep != 0) & (iv > c.enddep)) ? c.moist : next;
                next = next >= c.p5 ? c.p5 : next;
                next = next <= c.p17 ? c.p17 : next;
                if (water) {
                    const I season = (iv >= c.seasonFrom) & ((c.enddep == 0) | (iv <= c.enddep));
                    const I overdrawn = season & (w < zero);
                    const I floor = season & (c.moist <= c.p17) & (next <= c.p17);
                    for (int l = 0; l < W && k * W + l < lanes; ++l) {
                        LockstepWater& s = water[k * W + l];
                        s.seasonDays += season[l] != 0;
                        s.overdrawnDays += overdrawn[l] != 0;
                        s.floorDays += floor[l] != 0;
                        if (season[l]) s.largestTranspiration = std::max(s.largestTranspiration, tr[l]);
                    }
                }
                c.moist = next;
                c.grPrev = gr;
            }
        }

        for (int k = 0; k < C; ++k) {
            Chunk& c = ch[k];
            const std::size_t lane = static_cast<std::size_t>(k * W);
            // The year's growth: the rates summed over the season, or VCR
            // where no season was found.
            V sum = zero, count = zero;
            const V from = c.beg > 0 ? c.beg : splat(1);
            const int last = static_cast<int>(std::max(c.endgr1[0], c.endgr1[1]));
            for (int i = 1; i <= last; ++i) {
                const I in = (splat(i) >= from) & (splat(i) <= c.endgr1);
                sum = in ? sum + load(&grow_[static_cast<std::size_t>(i) * L + lane]) : sum;
                count = in ? count + 1 : count;
            }
            store(count > 0 ? sum : c.vcr, &growth[static_cast<std::size_t>(y) * L + lane]);
            if (seasons)
                for (int l = 0; l < W; ++l) {
                    int* entry = &seasons[2 * (static_cast<std::size_t>(y) * L + lane + static_cast<std::size_t>(l))];
                    entry[0] = static_cast<int>(c.beg[l]);
                    entry[1] = static_cast<int>(c.endgr1[l]);
                }

            // Precipitation from the season's end (or day 1) to day M, into next year's start.
            V precOut = zero;
            const V outFrom = c.endgr1 > 0 ? c.endgr1 : splat(1);
            for (int i = static_cast<int>(std::min(outFrom[0], outFrom[1])); i <= M; ++i) {
                const V iv = splat(i);
                precOut = iv >= outFrom ? precOut + (iv == c.modDay ? c.preMod : (EACH ? dayRow(RAIN, k, i) : splat(PRE[i]))) : precOut;
            }
            c.precIn = precOut;
            c.moistStart = c.moist;
            c.snowStart = snowOn || M < 2 ? c.snow : zero;
        }
    }
}

template void LockstepModel::step<false>(const LockstepClimate* const*, const ARRAY30* const*, const double*, int, double*,
                                         LockstepWater*, int*);
template void LockstepModel::step<true>(const LockstepClimate* const*, const ARRAY30* const*, const double*, int, double*,
                                        LockstepWater*, int*);

}  // namespace arbolab

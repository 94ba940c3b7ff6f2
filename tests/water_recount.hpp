#pragma once
// The daily water balance of one parameter set counted again from the plain
// run's protocol, for the tests that hold the lockstep model to it: the
// lockstep counts it in its own day loop, this reads the days the plain
// model wrote. The one thing the protocol does not print, the day's snow
// melt, is taken from a snow ledger kept over its temperature and
// precipitation columns.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "model/daily_protocol.hpp"
#include "model/lockstep.hpp"
#include "platform/array1.hpp"

namespace arbolab::test {

// A year's growth season as the yearly table gives it: first day, last day.
struct Season {
    int begin = 0, end = 0;
};

// `P` as the run took it: P11 (Pmax), P17 (W1), P21 (drainage), P23 (the
// first year's snowpack), P25 (melt threshold); K4 the snow switch.
inline LockstepWater waterFromProtocol(const ProtocolColumns& days, const std::vector<Season>& seasons, const ARRAY30& P, int K4) {
    const auto& TEM = days.series[0];
    const auto& PRE = days.series[1];
    const auto& MOISTURE = days.series[2];
    const auto& K6 = days.series[3];
    const auto& TR = days.series[4];
    const auto& DEP = days.series[5];
    const auto& TOTAL_TEMP = days.series[11];
    LockstepWater w;
    double snow = P[23];
    std::size_t first = 0;
    for (const Season& season : seasons) {
        std::size_t M = 0;
        while (first + M < days.year.size() && days.year[first + M] == days.year[first]) ++M;
        const auto at = [&](int day) { return first + static_cast<std::size_t>(day - 1); };
        const int m = static_cast<int>(M);
        // The season's end stands where no later 10-day sum reaches Tbeg;
        // otherwise it was withdrawn and the season runs to the last day.
        int end = season.end;
        if (end > 0)
            for (int i = end + 1; i <= m; ++i)
                if (TOTAL_TEMP[at(i)] >= days.Tbeg[at(i)]) end = 0;
        for (int i = 1; i <= m - 1; ++i) {
            double melt = 0;
            if (K4 != 0) {
                const double fresh = TEM[at(i)] <= P[25] ? PRE[at(i)] : 0;
                melt = TEM[at(i)] <= P[25] ? 0 : TEM[at(i)] - P[25];
                const double next = snow - melt + fresh;
                if (next <= 0) melt = fresh + snow;
                snow = next <= 0 ? 0 : next;
            }
            const bool inSeason = season.begin > 0 && i >= season.begin && (end == 0 || i <= end);
            if (!inSeason) continue;
            ++w.seasonDays;
            const double held = MOISTURE[at(i)] * DEP[at(i)];
            if (held + K6[at(i)] - TR[at(i)] + std::min(melt, P[11]) - held * P[21] < 0) ++w.overdrawnDays;
            if (MOISTURE[at(i)] <= P[17] && MOISTURE[at(i + 1)] <= P[17]) ++w.floorDays;
            w.largestTranspiration = std::max(w.largestTranspiration, TR[at(i)]);
        }
        // The pack carried into the next year: without the snow switch none
        // is left after the first day.
        if (K4 == 0 && m >= 2) snow = 0;
        first += M;
    }
    return w;
}

}  // namespace arbolab::test

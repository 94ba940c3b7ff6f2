// The lockstep model against the run's own code: random parameter sets,
// eight at a time, give the plain run's yearly growth to the last bit, with
// and without soil thaw, over a station record with gaps and over per-year
// files with a year missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "plots/statistics.hpp"
#include "calibrate/objective.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

const std::string SAMPLE = std::string(ARBOLAB_SOURCE) + "/data/sample/";

// Positions anywhere in each free bar's range, the starting set first.
std::vector<std::vector<int>> randomCandidates(const Objective& o, int count, std::uint64_t seed) {
    test::Lcg random{seed};
    std::vector<std::vector<int>> out{o.startPositions()};
    while (static_cast<int>(out.size()) < count) {
        std::vector<int> p;
        for (const TrackBarRule* r : o.free()) p.push_back(r->min + static_cast<int>(random.below(static_cast<std::uint64_t>(r->max - r->min + 1))));
        // Half of them near the start, where most sets grow.
        if (out.size() % 2)
            for (std::size_t f = 0; f < p.size(); ++f) p[f] = (p[f] + 3 * o.startPositions()[f]) / 4;
        out.push_back(std::move(p));
    }
    return out;
}

void expectLockstepEqualsPlain(const PreparedSite& site, const CalibrationSettings& s, int count) {
    const Objective o(site, s);
    const std::vector<std::vector<int>> candidates = randomCandidates(o, count, 7);
    Objective::Evaluator evaluator(o);
    std::vector<Simulated> fast;
    evaluator.run(candidates, fast);
    const YearMask all = o.mask(0, 9999);
    int defined = 0;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        RunState st;
        const bool plainDefined = o.runPlain(candidates[c], st);
        ASSERT_EQ(fast[c].defined, plainDefined) << "candidate " << c;
        ASSERT_EQ(st.NUM, o.years());
        for (int i = 1; i <= o.years(); ++i) ASSERT_EQ(fast[c].growth[i], st.GR_MIDDLE[i]) << "candidate " << c << ", year " << i;
        if (plainDefined) {
            ++defined;
            const double r = o.r(fast[c], all);
            if (std::isnan(r)) continue;
            EXPECT_EQ(r, pearson(st.NUM, st.GR_MIDDLE, st.GR_INI));
        }
    }
    EXPECT_GT(defined, count / 4);
}

}  // namespace

TEST(Lockstep, EqualsThePlainRunToTheLastBit) {
    const struct {
        const char* name;
        const char* climate;
        bool soilMelting;
        std::vector<std::string> free;
    } cases[] = {
        {"per-year files, every bar free", "site1950.cli", false, {}},
        {"soil thaw", "site1950.cli", true, {}},
        {"station record with missing days", "site.csv", false, {}},
        {"a few bars free, the rest tuned", "site1950.cli", false, {"P1", "P18", "P14", "P22", "P5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedSite site = prepareSite({SAMPLE + "sample.par", SAMPLE + c.climate, SAMPLE + "sample.crn", "55.0", "1999"}, {});
        CalibrationSettings s;
        s.soilMelting = c.soilMelting;
        s.freeKeys = c.free;
        if (!c.free.empty()) s.tuned = {{"P13", 400}, {"P31", 0.9}};
        expectLockstepEqualsPlain(site, s, 45);
    }
}

TEST(Lockstep, YearsWithoutClimateAreSkippedAsTheRunSkipsThem) {
    test::TempDir dir;
    for (const auto& e : std::filesystem::directory_iterator(SAMPLE))
        if (e.path().extension() == ".cli" || e.path().extension() == ".crn" || e.path().extension() == ".par")
            std::filesystem::copy_file(e.path(), dir / e.path().filename().string());
    std::filesystem::remove(dir / "site1963.cli");
    std::filesystem::remove(dir / "site1980.cli");
    const PreparedSite site = prepareSite({dir / "sample.par", dir / "site1950.cli", dir / "sample.crn", "55.0", "1999"}, {});
    expectLockstepEqualsPlain(site, CalibrationSettings{}, 20);
}

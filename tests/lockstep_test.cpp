// The lockstep model against the run's own code: random parameter sets,
// eight at a time, give the plain run's yearly growth to the last bit, with
// and without soil thaw, over a station record with gaps and over per-year
// files with a year missing; and over the whole tuning space, with snow and
// soil thaw on and off and the file's temperature shift, snowpack and melt
// threshold set, on a cold and a dry real record, the growth and the daily
// water balance the plain protocol shows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "io/result_tables.hpp"
#include "plots/statistics.hpp"
#include "calibrate/objective.hpp"
#include "run/tunables.hpp"
#include "test_support.hpp"
#include "water_recount.hpp"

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

namespace {

const std::string DATA = std::string(ARBOLAB_TEST_DATA) + "/";

// The parameters a plain run took: the file's, with the tuned values it used.
ARRAY30 parametersRun(const ParameterSet& file, const RunState& st) {
    ARRAY30 P = file.P;
    for (const Tunable& t : TUNABLES)
        if (!t.inPC) P[t.index] = st.*t.value;
    return P;
}

struct Totals {
    int defined = 0, seasonDays = 0, overdrawnDays = 0, floorDays = 0;
};

void expectEqualOverTheTuningSpace(const PreparedSite& site, const CalibrationSettings& s, int count, std::uint64_t seed, Totals& totals) {
    const Objective o(site, s);
    ASSERT_EQ(o.free().size(), TRACKBAR_RULES.size());
    const ParameterSet file = site.parameterSet();
    const std::vector<std::vector<int>> candidates = randomCandidates(o, count, seed);
    Objective::Evaluator evaluator(o);
    std::vector<Simulated> fast;
    evaluator.run(candidates, fast);
    const YearMask all = o.mask(0, 9999);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        SCOPED_TRACE("candidate " + std::to_string(c));
        RunState st;
        ProtocolColumns days;
        YearlyTable table;
        const bool plainDefined = o.runPlain(candidates[c], st, &days, &table);
        ASSERT_EQ(fast[c].defined, plainDefined);
        ASSERT_EQ(st.NUM, o.years());
        for (int i = 1; i <= o.years(); ++i) ASSERT_EQ(fast[c].growth[i], st.GR_MIDDLE[i]) << "year " << o.year(i);
        if (!plainDefined) continue;
        ++totals.defined;
        const double r = o.r(fast[c], all);
        if (!std::isnan(r)) {
            EXPECT_EQ(r, pearson(st.NUM, st.GR_MIDDLE, st.GR_INI));
        }

        std::vector<test::Season> seasons;
        for (const YearRow& row : table.rows) seasons.push_back({row.begin, row.end});
        ASSERT_EQ(static_cast<int>(seasons.size()), o.years());
        const LockstepWater plain = test::waterFromProtocol(days, seasons, parametersRun(file, st), file.K[4]);
        const LockstepWater lockstep = evaluator.water(candidates[c]);
        EXPECT_EQ(lockstep.seasonDays, plain.seasonDays);
        EXPECT_EQ(lockstep.overdrawnDays, plain.overdrawnDays);
        EXPECT_EQ(lockstep.floorDays, plain.floorDays);
        EXPECT_EQ(lockstep.largestTranspiration, plain.largestTranspiration);
        totals.seasonDays += plain.seasonDays;
        totals.overdrawnDays += plain.overdrawnDays;
        totals.floorDays += plain.floorDays;
    }
}

}  // namespace

TEST(Lockstep, EqualsThePlainRunOverTheWholeTuningSpace) {
    const struct {
        const char* name;
        RunInputs inputs;
    } climates[] = {
        {"the sample, per-year files", {SAMPLE + "sample.par", SAMPLE + "site1950.cli", SAMPLE + "sample.crn", "55.0", "1999"}},
        {"cold: Sion, Valais", {SAMPLE + "sample.par", DATA + "stations/sion_1958-1965.csv", DATA + "dev_sites/swit188.crn", "46.30", "1965"}},
        {"dry: Merced, California", {SAMPLE + "sample.par", DATA + "stations/merced_1926-1933.csv", DATA + "dev_sites/ca664.crn", "37.09", "1933"}},
    };
    // The file's snow switch K4, the soil thaw, and the values no trackbar
    // moves: the temperature shift P6, the first snowpack P23 and the melt
    // threshold P25.
    const struct {
        int K4;
        bool thaw;
        double P6, P23, P25;
    } variants[] = {
        {1, false, -1.5, 30, 0.5},
        {0, false, 2.0, 30, 1.0},
        {1, true, -2.5, 12, -1.0},
        {0, true, 0.75, 5, 2.0},
    };
    Totals totals;
    std::uint64_t seed = 11;
    for (const auto& climate : climates) {
        for (const auto& v : variants) {
            SCOPED_TRACE(std::string(climate.name) + ", K4 " + std::to_string(v.K4) + (v.thaw ? ", soil thaw" : ", no soil thaw") +
                         ", P6 " + std::to_string(v.P6));
            ParameterSet set = readParameterFile(climate.inputs.parameters);
            set.K[4] = v.K4;
            set.P[6] = v.P6;
            set.P[23] = v.P23;
            set.P[25] = v.P25;
            const PreparedSite site = prepareSite(climate.inputs, {}, InMemoryInputs{set, {}, {}});
            CalibrationSettings s;
            s.soilMelting = v.thaw;
            expectEqualOverTheTuningSpace(site, s, 24, ++seed, totals);
        }
    }
    // The sets reached every part of the balance that is counted.
    EXPECT_GT(totals.defined, 12 * 24 / 4);
    EXPECT_GT(totals.seasonDays, 0);
    EXPECT_GT(totals.overdrawnDays, 0);
    EXPECT_GT(totals.floorDays, 0);
}

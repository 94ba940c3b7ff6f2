// The plain model's year, day by day, on inputs worked by hand; each
// scenario also run through the lockstep model, which must give the same
// growth and water balance; and the daily protocol's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "model/daily_protocol.hpp"
#include "model/grrt50.hpp"
#include "model/lockstep.hpp"
#include "model/response.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/run_state.hpp"
#include "test_support.hpp"
#include "water_recount.hpp"

using namespace arbolab;
using namespace arbolab::test;

namespace {

// One simulated year with simple, hand-checkable inputs: sunny every day,
// no transpiration and no drainage unless a test sets them.
struct Year {
    ARRAY366 TEM, PRE, DL;
    INTEGER20 K;
    ARRAY30 P;
    REAL20 PC;
    RunState state;
    YearResult r;
    int M = 365;
    double precIn = 0;

    Year() {
        const double p[32] = {0, 5, 10, 20, 30, 0.9, 0, 50, 1, 0.01, 0.3, 25, 0, 100, 0, 0.05, 0.7,
                              0.05, 0.2, 0.7, 0, 0, 100, 0, 0, 0, 1, 0, 1, 0, 0, 1};
        for (int i = 1; i <= 31; ++i) P[i] = p[i];
        K[4] = 1;
        PC[1] = 0.1;
        state.PC1_TB = 0.1;
        DL.fill(1);
    }
    // Runs the year; returns the protocol lines (header included).
    std::string run() {
        DailyProtocol protocol("unused", ProtocolMode::Compose);
        GRRT50(TEM, PRE, 0, M, K, P, PC, DL, protocol, 2001, 0, precIn, r, state);
        return protocol.lastYear();
    }
};

// The scenario as two years in a row through the plain model (the second
// carrying the first's soil water, snowpack and late precipitation, as a
// run carries them) and through the lockstep model: the same growth to the
// last bit, and the lockstep's water balance as the plain protocol shows it.
// The lockstep starts a run without precipitation carried in.
void expectLockstepReplays(const Year& y) {
    ARRAY30 P = y.P;
    RunState state;
    state.PC1_TB = y.PC[1];
    ProtocolColumns days;
    std::vector<Season> seasons;
    double plain[2];
    DailyProtocol protocol("unused", ProtocolMode::Skip);
    protocol.keep(&days);
    double precIn = 0;
    for (int k = 0; k < 2; ++k) {
        YearResult r;
        GRRT50(y.TEM, y.PRE, 0, y.M, y.K, P, y.PC, y.DL, protocol, 2001 + k, k, precIn, r, state);
        plain[k] = r.GR_MIDDLE;
        seasons.push_back({r.BEG_GR1, r.END_GR1});
        P[10] = r.PINIM;
        P[23] = state.P_RES[23];
        precIn = r.TOTAL_PRECOUT;
    }
    LockstepClimate climate(y.P[6], y.P[23], y.P[25], y.K[1], y.K[4]);
    for (int k = 0; k < 2; ++k) climate.addYear(y.TEM, y.PRE, y.M, y.DL);
    LockstepModel model(climate);
    const ARRAY30* sets[1] = {&y.P};
    const double VCR[1] = {y.PC[1]};
    double growth[2 * LOCKSTEP_LANES];
    LockstepWater water;
    model.run(sets, VCR, 1, growth, &water);
    EXPECT_EQ(growth[0], plain[0]);
    EXPECT_EQ(growth[LOCKSTEP_LANES], plain[1]);
    const LockstepWater counted = waterFromProtocol(days, seasons, y.P, y.K[4]);
    EXPECT_EQ(water.seasonDays, counted.seasonDays);
    EXPECT_EQ(water.overdrawnDays, counted.overdrawnDays);
    EXPECT_EQ(water.floorDays, counted.floorDays);
    EXPECT_EQ(water.largestTranspiration, counted.largestTranspiration);
}

// Field of day `day` in a protocol text whose values all fit their widths.
std::string field(const std::string& protocol, int day, int from, int to) {
    std::size_t start = 116 * static_cast<std::size_t>(day);  // header + CR LF, 114 + 2 per line
    return protocol.substr(start + static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

}  // namespace

TEST(SeasonalSimulation, SoilThawOffAndOn) {
    Year off;
    for (int d = 1; d <= 366; ++d) off.TEM[d] = d <= 30 ? -5 : 10;
    std::string text = off.run();
    for (int d : {1, 37, 38, 365}) EXPECT_EQ(field(text, d, 48, 55), "  100.00") << d;

    Year on = off;
    on.K[1] = 1;
    text = on.run();
    // The first 11-day window reaching Tm = 50 ends on day 37: frozen up to it.
    EXPECT_EQ(field(text, 37, 48, 55), "    0.00");
    EXPECT_EQ(field(text, 37, 65, 72), "  0.0000");  // no water-limited growth in frozen soil
    EXPECT_EQ(field(text, 37, 56, 63), "  0.0000");
    EXPECT_EQ(field(text, 38, 48, 55), "   10.00");  // 0 + 1 × 10 × exp(0)
    EXPECT_EQ(field(text, 39, 48, 55), arbolab::fixed(10 + 10 * std::exp(-0.01 * 10), 8, 2));

    Year never = off;  // no window reaches Tm: frozen all year, never outside 0..P[13]
    never.K[1] = 1;
    never.P[7] = 1e9;
    text = never.run();
    EXPECT_EQ(field(text, 365, 48, 55), "    0.00");
    Year atOnce = off;  // Tm <= 0: thawing from day 2
    atOnce.K[1] = 1;
    atOnce.P[7] = 0;
    text = atOnce.run();
    EXPECT_EQ(field(text, 1, 48, 55), "    0.00");
    EXPECT_EQ(field(text, 2, 48, 55), "    0.00");  // day 1 was -5: nothing thaws
    EXPECT_EQ(field(text, 32, 48, 55), "   10.00");  // day 31 is the first warm day
    EXPECT_EQ(field(text, 33, 48, 55), arbolab::fixed(10 + 10 * std::exp(-0.01 * 10), 8, 2));
    for (const Year* y : {&off, &on, &never, &atOnce}) expectLockstepReplays(*y);
}

TEST(SeasonalSimulation, SnowpackMeltAndSwitch) {
    Year cold;
    cold.P[23] = 3;
    for (int d = 1; d <= 366; ++d) {
        cold.TEM[d] = -5;
        cold.PRE[d] = 1;
    }
    cold.run();
    EXPECT_EQ(cold.state.P_RES[23], 3 + 364.0);  // every day's precipitation as snow

    Year off = cold;
    off.K[4] = 0;
    off.run();
    EXPECT_EQ(off.state.P_RES[23], 0.0);

    // Melt limited by the pack: 3 units lie, it is 5 degrees above the melt
    // temperature; all 3 melt and infiltrate. Growth from day 1 so the soil
    // water moves.
    Year melt;
    melt.P[23] = 3;
    melt.P[1] = 0;
    melt.P[22] = -1;
    for (int d = 1; d <= 366; ++d) melt.TEM[d] = 5;
    std::string text = melt.run();
    EXPECT_EQ(melt.r.BEGDEP, 1);
    EXPECT_EQ(field(text, 2, 26, 33), arbolab::fixed((0.3 * 100 + 0 - 0 + 3 - 0.3 * 100 * 0) / 100, 8, 3));
    EXPECT_EQ(field(text, 2, 26, 33), "   0.330");
    expectLockstepReplays(melt);
    melt.K[4] = 0;
    text = melt.run();
    EXPECT_EQ(field(text, 2, 26, 33), "   0.300");
    for (const Year* y : {&cold, &off, &melt}) expectLockstepReplays(*y);
}

TEST(SeasonalSimulation, PreSeasonPrecipitationAndInfiltrationCap) {
    Year y;
    y.P[1] = 0;
    y.P[22] = -1;
    y.precIn = 10;
    for (int d = 1; d <= 366; ++d) {
        y.TEM[d] = d <= 4 ? -1 : 5;
        y.PRE[d] = d <= 4 ? 1 : 40;
    }
    y.P[16] = 1;
    ARRAY366 before = y.PRE;
    std::string text = y.run();
    EXPECT_EQ(y.r.BEGDEP, 5);
    EXPECT_EQ(field(text, 3, 18, 25), "    1.00");
    EXPECT_EQ(field(text, 4, 18, 25), "    8.40");   // 0.6 × (10 + 1 + 1 + 1 + 1)
    EXPECT_EQ(field(text, 6, 34, 41), "   25.00");   // 1 × 40 capped by Pmax 25
    EXPECT_EQ(y.PRE, before);                        // the caller's series is untouched

    Year first = y;  // growth from day 1: nothing moves
    for (int d = 1; d <= 366; ++d) first.TEM[d] = 5;
    text = first.run();
    EXPECT_EQ(first.r.BEGDEP, 1);
    EXPECT_EQ(field(text, 1, 18, 25), "    1.00");
    for (const Year* z : {&y, &first}) expectLockstepReplays(*z);
}

TEST(SeasonalSimulation, SeasonEndCandidateWithdrawnByLaterWarmth) {
    Year y;
    for (int d = 1; d <= 366; ++d) y.TEM[d] = (d == 100 || d == 101) ? 0 : (d >= 300 ? -5 : 20);
    y.run();
    EXPECT_EQ(y.r.BEG_GR1, 10);
    EXPECT_EQ(y.r.END_GR1, 303);  // the autumn candidate that stands
    EXPECT_EQ(y.r.GR_MIDDLE, 288.0);
    EXPECT_EQ(y.r.GROWTH_RATE, 1.0);

    Year warm = y;  // no autumn: the withdrawn midsummer candidate stays in END_GR1
    for (int d = 300; d <= 366; ++d) warm.TEM[d] = 20;
    warm.run();
    EXPECT_EQ(warm.r.END_GR1, 100);
    EXPECT_EQ(warm.r.GR_MIDDLE, 90.0);
    for (const Year* z : {&y, &warm}) expectLockstepReplays(*z);
}

TEST(SeasonalSimulation, NoSeasonEndWhenVcrNotPositive) {
    Year y;
    for (int d = 1; d <= 366; ++d) y.TEM[d] = d >= 300 ? -5 : 20;
    y.PC[1] = -0.5;
    y.state.PC1_TB = -0.5;
    y.run();
    EXPECT_EQ(y.r.END_GR1, 0);
    EXPECT_EQ(y.r.GR_MIDDLE, -0.5);
    expectLockstepReplays(y);
}

TEST(SeasonalSimulation, LastDayOfTheSeries) {
    for (int M : {200, 365, 366}) {
        SCOPED_TRACE(M);
        Year y;
        y.M = M;
        y.P[18] = 0.5;   // moisture in the rising part of the water response
        y.P[21] = 0.001;  // drainage: moisture changes every day
        y.P[31] = 0.5;
        y.P[1] = 0;
        y.P[22] = -1;
        for (int d = 1; d <= 366; ++d) y.TEM[d] = 15;
        std::string text = y.run();
        if (M == 200) EXPECT_NE(y.state.GRW[M], y.state.GRW[M - 1]);
        else EXPECT_EQ(y.state.GRW[M], y.state.GRW[M - 1]);
        EXPECT_EQ(field(text, M - 1, 83, 88), "  0.50");  // scaled by P[31]
        EXPECT_EQ(field(text, M, 83, 88), "  1.00");      // the last day is not
        EXPECT_EQ(text.size(), 116u * static_cast<std::size_t>(M + 1));
        expectLockstepReplays(y);
    }
}

TEST(SeasonalSimulation, HoldsMoistureAboveW4OnDayOne) {
    Year y;
    y.P[10] = 1.5;  // above W4 = 0.9
    for (int d = 1; d <= 366; ++d) y.TEM[d] = 20;
    std::string text = y.run();
    EXPECT_EQ(field(text, 1, 26, 33), "   1.500");
    EXPECT_EQ(field(text, 2, 26, 33), "   0.900");
    expectLockstepReplays(y);
}

TEST(SeasonalSimulation, ErrorsStopBeforeTheResults) {
    Year y;
    y.P[13] = 0;
    EXPECT_THROW(y.run(), InputError);

    TempDir dir;
    Year z;
    z.P[23] = 4;
    z.P[25] = 30;  // everything below the melt temperature: the pack stays
    for (int d = 1; d <= 366; ++d) z.TEM[d] = 20;
    DailyProtocol protocol(dir / "missing/dir/p.dat");
    EXPECT_THROW(GRRT50(z.TEM, z.PRE, 0, 365, z.K, z.P, z.PC, z.DL, protocol, 2001, 0, 0, z.r, z.state),
                 InputOutputError);
    EXPECT_EQ(z.state.P_RES[23], 4.0);    // set before the protocol
    EXPECT_EQ(z.state.GRT[100], 0.0);     // not accumulated after it
    expectLockstepReplays(z);
}

// Days repeating the value of the day before copy its text; the copy must
// be what writing the value gives, across signed zeros, values too wide for
// their field, values that differ only in their last bit, and a whole year
// (the lines are made in blocks, and a copy must not reach into a block
// already appended).
TEST(DailyProtocolFile, RepeatedValuesWriteAsTheirOwnText) {
    ProtocolSeries series;
    const std::array<ARRAY366*, 12> columns = series.columns();
    auto s = [&](int k) -> ARRAY366& { return *columns[static_cast<std::size_t>(k)]; };
    const double pattern[] = {0.0, 0.0, -0.0, -0.0, 0.0, 5.25, 5.25, 1e7, 1e7, 5.25,
                              std::nextafter(5.25, 6.0), -3.5, -3.5, 123456.0, 0.004, 0.004};
    const int M = 366;
    for (int k = 0; k < 12; ++k)
        for (int I = 1; I <= M; ++I) s(k)[I] = pattern[(I - 1 + k + I / 40) % 16];
    // One column the same all year while wide values shift the lines.
    for (int I = 1; I <= M; ++I) {
        s(5)[I] = 500;
        s(0)[I] = I % 3 == 0 ? 1e9 : 1.5;
    }
    std::string lines;
    appendProtocolLines(lines, 2001, 0, M, series, 120);
    static constexpr int WIDTH[12] = {8, 8, 8, 8, 6, 8, 8, 8, 8, 6, 8, 8};
    static constexpr int DECIMALS[12] = {2, 2, 3, 2, 2, 2, 4, 4, 2, 2, 2, 2};
    std::string expected;
    for (int I = 1; I <= M; ++I) {
        expected += "2001" + fixed(I, 4, 0) + " ";
        for (int k = 0; k < 12; ++k) {
            const std::string text = fixed(s(k)[I], WIDTH[k], DECIMALS[k]);
            // A value without a blank of its own after one without room: one blank between them.
            if (text[0] != ' ' && expected.back() != ' ') expected += ' ';
            expected += text;
            if (k == 6 || k == 7 || k == 8) expected += " ";
        }
        expected += "       120\r\n";
    }
    if (lines != expected) {
        const auto diverge = std::mismatch(lines.begin(), lines.end(), expected.begin(), expected.end());
        FAIL() << "first difference at byte " << (diverge.first - lines.begin()) << " of " << lines.size();
    }
}

// Many years written in blocks, run after run over the same name with more
// and fewer years (the file of the run before written over in place): the
// file holds every year once, in order, and nothing after them.
TEST(DailyProtocolFile, EveryYearInOrderAcrossBlocksAndRuns) {
    auto fill = [](DailyProtocol& p, int year) {
        ProtocolSeries& s = p.series();
        for (int d = 1; d <= 366; ++d) {
            for (ARRAY366* column : s.columns()) (*column)[d] = d % 7;
            s.TEM[d] = year + d / 1000.0;
        }
        p.writeYear(year == 1 ? 0 : 1, 1900 + year, 0, 365 + year % 2, 120);
    };
    std::string expected;
    DailyProtocol reference("unused", ProtocolMode::Compose);
    for (int year = 1; year <= 80; ++year) {
        fill(reference, year);
        expected += reference.lastYear();
    }
    TempDir dir;
    const std::string path = dir / "order.dat";
    std::vector<std::size_t> ends{0};  // where each year's lines end in `expected`
    for (int year = 1; year <= 80; ++year) ends.push_back(expected.find("\r\n" + std::to_string(1900 + year + 1), ends.back()));
    ends.back() = expected.size();
    for (const int years : {80, 30, 80, 10, 60}) {
        DailyProtocol protocol(path);
        for (int year = 1; year <= years; ++year) fill(protocol, year);
        protocol.commit();
        const std::string text = readText(path);
        const std::string want = expected.substr(0, ends[static_cast<std::size_t>(years)] + (years < 80 ? 2 : 0));
        const auto diverge = std::mismatch(text.begin(), text.end(), want.begin(), want.end());
        ASSERT_TRUE(text == want) << years << " years: " << text.size() << " bytes against " << want.size()
                                  << ", first difference at byte " << (diverge.first - text.begin());
    }
}

TEST(DailyProtocolFile, WidthsAndTwoYears) {
    EXPECT_EQ(std::string(PROTOCOL_HEADER).size(), 114u);
    ProtocolSeries days;
    days.TEM[1] = -12.3;
    days.MOISTURE[1] = 0.25;
    days.TOTAL_TEMP[1] = -12345.6;
    days.TR[2] = 1126.6;           // wider than its 6 characters
    days.TOTAL_TEMP[2] = -1234.5;  // fills its 8 exactly
    std::string line;
    appendProtocolLines(line, 1999, 4, 2, days, 120.6);
    EXPECT_EQ(line,
              "1999   5   -12.30    0.00   0.250    0.00  0.00    0.00  0.0000   0.0000     0.00 "
              "  0.00    0.00 -12345.60       121\r\n"
              "1999   6     0.00    0.00   0.000    0.00 1126.60    0.00  0.0000   0.0000     0.00 "
              "  0.00    0.00 -1234.50       121\r\n");

    TempDir dir;
    const std::string path = dir / "site rate 1999 - 2000.dat";
    writeText(path, "an older protocol\r\n");
    {
        DailyProtocol protocol(path);
        Year a;
        GRRT50(a.TEM, a.PRE, 0, 365, a.K, a.P, a.PC, a.DL, protocol, 1999, 0, 0, a.r, a.state);
        EXPECT_EQ(readText(path), "an older protocol\r\n");  // not replaced before the commit
        GRRT50(a.TEM, a.PRE, 0, 366, a.K, a.P, a.PC, a.DL, protocol, 2000, 1, 0, a.r, a.state);
        protocol.commit();
    }
    std::string text = readText(path);
    EXPECT_EQ(text.size(), 116u * (1 + 365 + 366));
    EXPECT_EQ(text.substr(116 * 365, 8), "1999 365");
    EXPECT_EQ(text.substr(116 * 366, 8), "2000   1");
    EXPECT_EQ(text.substr(116 * 731, 8), "2000 366");
}

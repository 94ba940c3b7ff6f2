#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "io/climate_file.hpp"
#include "io/parameter_file.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "run/climate_years.hpp"
#include "run/growth.hpp"
#include "platform/run_state.hpp"
#include "plots/statistics.hpp"
#include "run/sample_generator.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;
namespace fs = std::filesystem;

namespace {

// A small site: climate in C/, parameters in D/, chronology 1980..2010.
struct Site {
    TempDir dir;
    std::string par, cli, crn;
    ParameterSet params;

    explicit Site(int years = 3) {
        fs::create_directory(dir / "C");
        fs::create_directory(dir / "D");
        SampleOptions o;
        o.firstYear = 1990;
        o.years = years;
        for (const auto& [path, text] : makeSampleClimate(dir / "C", o)) writeText(path, text);
        params = parseParameterFile(sampleParameterText(true), "truth.par");
        par = dir / "D/grrt50.par";
        cli = dir / "C/site1990.cli";
        crn = dir / "D/obs.crn";
        writeParameters();
        std::string chron;
        for (int y = 1980; y <= 2010; ++y) chron += std::to_string(y) + " " + std::to_string(0.5 + (y % 7) * 0.1) + "\n";
        writeText(crn, chron);
    }
    void writeParameters() { writeText(par, parameterText(params)); }
    std::string result(const std::string& name) const { return dir / ("D/grrt50 result/" + name); }
    GrowthFiles run(RunState& st, const std::string& endYear = "1992", const std::string& lat = "55.0") {
        return GROWTH(st, par, cli, crn, lat, endYear);
    }
};

double chronologyValue(int y) { return 0.5 + (y % 7) * 0.1; }

}  // namespace

TEST(Driver, ThreeYearsNamesFilesAndCounts) {
    Site site;
    RunState st;
    GrowthFiles f = site.run(st);
    EXPECT_EQ(st.NUM, 3);
    EXPECT_EQ(st.JJ1, 3);
    EXPECT_EQ(st.YEARS_ARRAY[3], 1992);
    EXPECT_EQ(f.resultFile, site.result("site 1990 - 1992.dat"));
    EXPECT_EQ(f.protocolFile, site.result("site rate 1990 - 1992.dat"));
    EXPECT_EQ(st.GR_INI[2], chronologyValue(1991));

    std::string table = readText(f.resultFile);
    std::vector<std::string> lines;
    for (std::size_t p = 0, q; (q = table.find("\r\n", p)) != std::string::npos; p = q + 2)
        lines.push_back(table.substr(p, q - p));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "              Calculation from 1990 to 1992");
    EXPECT_EQ(lines[1], "  year  model    crn     NMOD    NCRN    Tmin  \t BG1     EG1    BG2   EG2   Tem1   Tem2      Gr");
    EXPECT_EQ(lines[2].size(), 96u);
    EXPECT_EQ(lines[2].substr(0, 6), "  1990");
    EXPECT_EQ(lines[2].substr(14, 8), "  0.7000");  // 1990 % 7 = 2
    EXPECT_EQ(lines[2].substr(60, 12), "     0     0");  // no second season

    std::string protocol = readText(f.protocolFile);
    EXPECT_EQ(protocol.size(), 116u * (1 + 365 + 365 + 366));  // 1992 has 366 days
    for (const auto& e : fs::directory_iterator(site.dir / "D/grrt50 result"))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos);
}

// The first and the last year of the period without climate (as when
// --first-year lies before a station record): the table is headed by the
// years it holds, while its name keeps the period asked for.
TEST(Driver, TableHeadingNamesTheYearsItHolds) {
    Site site(5);
    fs::remove(site.dir / "C/site1990.cli");
    fs::remove(site.dir / "C/site1994.cli");
    RunState st;
    const GrowthFiles f = site.run(st, "1994");
    EXPECT_EQ(f.resultFile, site.result("site 1990 - 1994.dat"));
    const std::string table = readText(f.resultFile);
    EXPECT_EQ(table.substr(0, table.find("\r\n")), "              Calculation from 1991 to 1993");
    EXPECT_EQ(table.substr(table.find("\r\n", table.find("\r\n") + 2) + 2, 6), "  1991");
}

TEST(Driver, MissingClimateYearIsSkippedWithItsChronologyValue) {
    Site site;
    fs::remove(site.dir / "C/site1991.cli");
    RunState st;
    site.run(st);
    EXPECT_EQ(st.NUM, 2);
    EXPECT_EQ(st.JJ1, 2);
    EXPECT_EQ(st.YEARS_ARRAY[1], 1990);
    EXPECT_EQ(st.YEARS_ARRAY[2], 1992);
    EXPECT_EQ(st.GR_INI[1], chronologyValue(1990));
    EXPECT_EQ(st.GR_INI[2], chronologyValue(1992));

    // Another extension on the first file: ".cli" is opened all the same.
    site.cli = site.dir / "C/site1990.txt";
    RunState other;
    site.run(other);
    EXPECT_EQ(other.NUM, 2);

    // Files missing up to the end year: the run stops at the years computed.
    Site tail(4);
    fs::remove(tail.dir / "C/site1992.cli");
    fs::remove(tail.dir / "C/site1993.cli");
    RunState t;
    tail.run(t, "1993");
    EXPECT_EQ(t.NUM, 2);
    EXPECT_EQ(t.JJ1, 2);
    fs::remove(tail.dir / "C/site1991.cli");
    RunState one;
    EXPECT_THROW(tail.run(one, "1993"), InputError);
}

TEST(Driver, TunedValuesOrderingCarryOverAndSavedCopies) {
    Site site;
    site.params.P[2] = 10;
    site.params.P[10] = 0.3;
    site.params.KC[8] = 0.7;
    site.params.PC[16] = 0.3;
    site.writeParameters();
    RunState st;
    st.P1_TB = 12;
    st.P1_TB_L = true;
    site.run(st);
    EXPECT_EQ(st.P_RES[1], 12.0);
    EXPECT_EQ(st.P_RES[2], 13.0);
    EXPECT_EQ(st.P2_TB_PREV, 13.0);
    EXPECT_EQ(st.P2_TB, 10.0);
    EXPECT_EQ(st.PC_RES[16], 0.7);
    EXPECT_EQ(st.P_RES[10], 0.3);
    EXPECT_EQ(st.P10_TB_PREV, 0.3);
    EXPECT_NE(st.P_RES[23], site.params.P[23]);  // the last day's snowpack

    // Soil moisture carried: the second year starts where the first ended.
    std::string protocol = readText(site.result("site rate 1990 - 1992.dat"));
    std::string lastOf1990 = protocol.substr(116 * 365, 114);
    std::string firstOf1991 = protocol.substr(116 * 366, 114);
    EXPECT_EQ(lastOf1990.substr(0, 8), "1990 365");
    EXPECT_EQ(firstOf1991.substr(25, 8), lastOf1990.substr(25, 8));

    // GRW is the sum over the years divided by the years plus one.
    double sum = 0;
    for (int y = 0; y < 3; ++y) sum += std::stod(protocol.substr(116 * (1 + 365 * y + 199) + 64, 8));
    EXPECT_NEAR(st.GRW[200] * 4, sum, 3e-4);

    // A parameter once tuned overrides the next file too.
    site.params.P[1] = 2;
    site.writeParameters();
    site.run(st);
    EXPECT_EQ(st.P_RES[1], 12.0);
}

TEST(Driver, LatitudeSwitchesTheSeparator) {
    Site site;
    RunState comma;
    comma.DECIMAL_SEPARATOR = ',';
    site.run(comma, "1992", "56.5");
    EXPECT_EQ(comma.DECIMAL_SEPARATOR, '.');
    RunState point;
    EXPECT_THROW(site.run(point, "1992", "56,5"), ConversionError);
    RunState typedComma;
    typedComma.DECIMAL_SEPARATOR = ',';
    EXPECT_NO_THROW(site.run(typedComma, "1992", "56,5"));
}

TEST(Driver, ClearErrorsBeforeAnythingIsComputed) {
    Site site;
    struct Case {
        const char* name;
        std::string endYear;
        std::string cli;
        bool paramError;
    };
    const Case cases[] = {
        {"end before start", "1989", site.cli, false},
        {"single year", "1990", site.cli, false},
        {"more than 100 years", "2090", site.cli, false},
        {"end year not a number", "19x2", site.cli, false},
        {"no year digits in the climate name", "1992", site.dir / "C/siteABCD.cli", false},
        {"start year not in the chronology", "1992", site.dir / "C/site1970.cli", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunState st;
        EXPECT_THROW(GROWTH(st, site.par, c.cli, site.crn, "55.0", c.endYear), ArbolabError);
        EXPECT_FALSE(fs::exists(site.result("site 1990 - 1992.dat")));
    }
    RunState st;
    st.GRW[5] = 9;
    EXPECT_THROW(GROWTH(st, site.dir / "D/none.par", site.cli, site.crn, "55.0", "1992"), ParameterFileError);
    EXPECT_EQ(st.GRW[5], 0.0);
    EXPECT_EQ(st.EDIT1TEXT, site.dir / "D/none.par");
}

TEST(Driver, FailedWritesKeepThePreviousFiles) {
    Site site;
    RunState st;
    site.run(st);
    const std::string before = readText(site.result("site 1990 - 1992.dat"));
    const std::string protocolBefore = readText(site.result("site rate 1990 - 1992.dat"));

    // A later year that cannot be read stops the run part-way.
    writeText(site.dir / "C/site1992.cli", "1 1 1992 oops 10\n");
    RunState again;
    EXPECT_THROW(site.run(again), ConversionError);
    EXPECT_EQ(readText(site.result("site rate 1990 - 1992.dat")), protocolBefore);
    EXPECT_EQ(readText(site.result("site 1990 - 1992.dat")), before);

    // A result directory that cannot be made: the error names it and why.
    Site blocked;
    writeText(blocked.dir / "D/grrt50 result", "a file in the way");
    RunState b;
    try {
        blocked.run(b);
        ADD_FAILURE() << "no error";
    } catch (const InputOutputError& e) {
        EXPECT_NE(std::string(e.what()).find("grrt50 result\": a file of that name is in the way"), std::string::npos)
            << e.what();
    }
}

// Climate years are read ahead of the model: an error in a later year's
// file still ends the run at that year, named, with the files of the run
// before as they were; a missing year before it is skipped as usual.
TEST(Driver, LaterClimateErrorsEndTheRunAtTheirYear) {
    Site site(5);
    RunState st;
    const GrowthFiles files = site.run(st, "1994");
    const std::string protocolBefore = readText(files.protocolFile);
    std::string text = readText(site.dir / "C/site1993.cli");
    text.replace(text.find("\n", 5000) + 1, 2, "x7");
    writeText(site.dir / "C/site1993.cli", text);
    for (const bool gapBefore : {false, true}) {
        if (gapBefore) fs::remove(site.dir / "C/site1992.cli");
        RunState failed;
        try {
            site.run(failed, "1994");
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& e) {
            EXPECT_NE(std::string(e.what()).find("site1993.cli"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readText(files.protocolFile), protocolBefore);
    }
}

// Days a shorter year does not reach keep what the years before left there,
// from 0 at the start of the run, as one reader going from year to year
// leaves them; the years read at once for many runs hold the same.
TEST(Driver, ClimateYearsCarryDaysBeyondTheYear) {
    SampleOptions o;
    o.firstYear = 1991;
    o.years = 3;
    const ClimateCache cache = makeSampleClimate("C", o);
    GrowthOptions options;
    options.climate = &cache;
    ARRAY30 P;
    P[26] = 1, P[28] = 1;
    PreparedClimate ahead(options, "C/site1991.cli", 1993, P);
    const ClimateYear& y1991 = ahead.take(1991);
    const ClimateYear& y1992 = ahead.take(1992);
    const ClimateYear& y1993 = ahead.take(1993);
    EXPECT_EQ(y1991.LEAP_YEAR, 365);
    EXPECT_EQ(y1991.TEM[366], 0);
    EXPECT_EQ(y1992.LEAP_YEAR, 366);
    EXPECT_NE(y1992.TEM[366], 0);
    EXPECT_EQ(y1993.TEM[366], y1992.TEM[366]);
    EXPECT_EQ(y1993.PRE[366], y1992.PRE[366]);

    ARRAY366 TEM, PRE;  // the same years read one after the other
    ClimateReader reader(options, "C/site1991.cli", "C/", "site", 1991, P);
    for (int y = 1991; y <= 1993; ++y) {
        const ClimateYear& one = reader.take(y);
        EXPECT_EQ(one.TEM, ahead.take(y).TEM) << y;
        EXPECT_EQ(one.PRE, ahead.take(y).PRE) << y;
        int M = 0, NU = 0, days = 0;
        const std::string name = "C/site" + std::to_string(y) + ".cli";
        parseClimate(cache.at(name), name, P, TEM, PRE, M, NU, days);
        const ClimateYear& read = ahead.take(y);
        EXPECT_EQ(read.TEM, TEM) << y;
        EXPECT_EQ(read.PRE, PRE) << y;
        EXPECT_EQ(read.M, M) << y;
    }
}

TEST(Driver, InMemoryRunMatchesTheFileRun) {
    Site site;
    RunState onDisk, inMemory;
    site.run(onDisk);
    SampleOptions o;
    o.firstYear = 1990;
    o.years = 3;
    ClimateCache cache = makeSampleClimate(site.dir / "C", o);
    GrowthOptions opts;
    opts.climate = &cache;
    opts.writeFiles = false;
    GROWTH(inMemory, site.par, site.cli, site.crn, "55.0", "1992", opts);
    EXPECT_EQ(onDisk.GR_MIDDLE, inMemory.GR_MIDDLE);
    EXPECT_EQ(onDisk.GRW, inMemory.GRW);
}

// A write that fails after the protocol's first large write (here: a file
// size limit, as a full disk would) fails the run; the files of the run
// before stay as they were, and the next run writes them whole again.
TEST(Driver, LateWriteErrorsFailTheRun) {
    TempDir dir;
    SampleOptions o;
    o.firstYear = 1950;
    o.years = 40;  // past the protocol's first block
    writeSampleData(dir.path(), o);
    auto run = [&] {
        RunState st;
        return GROWTH(st, dir / "sample.par", dir / "site1950.cli", dir / "sample.crn", "55.0", "1989");
    };
    const GrowthFiles files = run();
    const std::string protocolBefore = readText(files.protocolFile);
    ASSERT_GT(protocolBefore.size(), 1u << 20);

    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);  // a failed write instead of a signal
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 512 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(run(), InputOutputError);
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(readText(files.protocolFile), protocolBefore);
    run();
    EXPECT_EQ(readText(files.protocolFile), protocolBefore);
    for (const auto& entry : fs::directory_iterator(fs::path(files.protocolFile).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// The bundled sample's numbers, to the last digit, and the bytes of its
// files, for the starting and the true parameter set. A change that moves
// any of them must change them here on purpose.
TEST(Driver, SampleSiteNumbersArePinned) {
    auto fnv1a = [](const std::string& bytes) {
        std::uint64_t h = 0xcbf29ce484222325ULL;
        for (const unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
        return h;
    };
    const struct {
        const char* parameters;
        double correlation, synchronicity;
        std::uint64_t table, protocol;
    } cases[] = {
        {"sample.par", 0.5820119014500228, 74, 0x00baa04164f50175ULL, 0xbc41f633b80badd3ULL},
        {"truth.par", 0.9617380814813861, 92, 0xdef76335700a58b4ULL, 0x0f26c17c1f28b04bULL},
    };
    TempDir dir;
    for (const auto& e : fs::directory_iterator(fs::path(ARBOLAB_SOURCE) / "data" / "sample"))
        if (e.path().extension() != ".csv" && e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename().string());
    for (const auto& c : cases) {
        RunState st;
        const GrowthFiles files = GROWTH(st, dir / c.parameters, dir / "site1950.cli", dir / "sample.crn", "55.0", "1999");
        CORRELATION(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.C_COEF);
        SYNCHRONICITY(st, st.NUM, st.GR_MIDDLE, st.GR_INI, st.SYNCH);
        EXPECT_EQ(st.C_COEF, c.correlation) << c.parameters << ": " << shortestRoundTrip(st.C_COEF);
        EXPECT_EQ(st.SYNCH, c.synchronicity) << c.parameters;
        const std::string table = readText(files.resultFile), protocol = readText(files.protocolFile);
        EXPECT_EQ(table.size(), 5042u) << c.parameters;
        EXPECT_EQ(protocol.size(), 2118508u) << c.parameters;
        EXPECT_EQ(fnv1a(table), c.table) << c.parameters << std::hex << ": 0x" << fnv1a(table);
        EXPECT_EQ(fnv1a(protocol), c.protocol) << c.parameters << std::hex << ": 0x" << fnv1a(protocol);
    }
}

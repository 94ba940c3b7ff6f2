// The Tucson ring-width reader on the forms the ITRDB archive holds. Each
// fixture is a few lines in the form of one cause found in real files; the
// series, years and widths expected were worked out by hand from its bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "io/itrdb_metadata.hpp"
#include "io/tucson_rwl.hpp"
#include "platform/errors.hpp"
#include "test_support.hpp"

using namespace arbolab;

namespace {

constexpr double NA = std::numeric_limits<double>::quiet_NaN();

struct Expected {
    std::string id;
    int firstYear;
    std::vector<double> widths;  // NA for a year without a measured ring
};

std::string allSaid(const TucsonRwl& r) {
    std::string s;
    for (const std::string& w : r.warnings) s += "warning: " + w + "\n";
    for (const std::string& n : r.notes) s += "note: " + n + "\n";
    return s;
}

}  // namespace

TEST(TucsonRwl, VariantsOfTheArchive) {
    const struct {
        const char* cause;
        std::string text;
        std::vector<Expected> series;
        const char* said;  // in a warning or note; "" where the file is tidy and nothing is said
    } cases[] = {
        {"numbered header: a country of several words, a species with blanks, lat-lon 4700-11510",
         "720    1 Hododoo Pass, SW-Superio WIDTH_EARLY PCEN -\n"
         "720    2 United States of America   Engelmann spruce 1710  4700-11510 1758 1983 -\n"
         "720    3 FRITZ SCHWEINGRUBER -\n"
         "720011  1806   110   129   140   131\n"
         "720011  1810   136   999\n",
         {{"720011", 1806, {1.10, 1.29, 1.40, 1.31, 1.36}}},
         ""},
        {"numbered header with BC span -2220-1890 and no elevation",
         "101    1 Funerary boat                                       CDLI\r\n"
         "101    2 Egypt        Cedar of Lebanon      M  2948 03112    __   -2220-1890    \r\n"
         "101    3 P.I. Kuniholm\r\n"
         "101062 -2073   158    90    37\r\n"
         "101062 -2070   100   999\r\n",
         {{"101062", -2073, {1.58, 0.90, 0.37, 1.00}}},
         "BC years: kept as the file writes them"},
        {"numbered header lines whose text would pass for data",
         "ABC    1 Site 1234\nABC    2 1234  5678\nABC    3 1234  5678\nABC01A  1998   100   999\n",
         {{"ABC01A", 1998, {1.0}}},
         ""},
        {"unnumbered header lines",
         "PIL      Mount Pilchuck                                      CANO\n"
         "PIL      Washington   Y. Cedar          975M   4807-12181    __    1075 2015\n"
         "PIL01A  1998   100   200\n"
         "PIL01A  2000   300   999\n",
         {{"PIL01A", 1998, {1.0, 2.0, 3.0}}},
         ""},
        {"classic Mac line ends (CR only)",
         "380    1 Inverey WIDTH_RING PISY -\r380    2 Great Britain   Scots pine, Scotch pine 500  5700-335 1706 1976 -\r"
         "380    3 FRITZ SCHWEINGRUBER -\r380011  1717   278   235   240\r380011  1720   201   999\r",
         {{"380011", 1717, {2.78, 2.35, 2.40, 2.01}}},
         ""},
        {"CR, LF, CR LF and CR CR LF mixed, a Ctrl-Z last line",
         "X1      1718   153   130\r\nX1      1720   138    80\rX1      1722    95\r\r\nX1      1723   999\n\x1A",
         {{"X1", 1718, {1.53, 1.30, 1.38, 0.80, 0.95}}},
         ""},
        {"a tab between the id and the year",
         "PLK18A\t1990   136   115   999\n",
         {{"PLK18A", 1990, {1.36, 1.15}}},
         ""},
        {"an 8-character id running into the year",
         "HCZ0101a1820   100   200   999\n",
         {{"HCZ0101a", 1820, {1.0, 2.0}}},
         ""},
        {"values filling their whole field, 0.001 mm",
         "E20C    1968 35100117400\nE20C    1970 79200 -9999\n",
         {{"E20C", 1968, {35.1, 117.4, 79.2}}},
         ""},
        {"values separated by blanks, off the columns",
         "SeriesA  1   10 30 50 70 999\n",
         {{"SeriesA", 1, {0.1, 0.3, 0.5, 0.7}}},
         ""},
        {"BC years before -999: the sign in the id's last column",
         "HLL569 -1017   233   408   416   472   462   454   405\nHLL569 -1010   415   361   999\n",
         {{"HLL569", -1017, {2.33, 4.08, 4.16, 4.72, 4.62, 4.54, 4.05, 4.15, 3.61}}},
         "BC years: kept as the file writes them"},
        {"BC to AD through a year 0",
         "X1        -3    10    20    30\nX1         0    40    50   999\n",
         {{"X1", -3, {0.1, 0.2, 0.3, 0.4, 0.5}}},
         "BC years: kept"},
        {"BC to AD without a year 0: -1 is followed by 1",
         "X1        -3    10    20    30\nX1         1    40   999\nX2        -1    60   999\n",
         {{"X1", -2, {0.1, 0.2, 0.3, 0.4}}, {"X2", 0, {0.6}}},
         "without a year 0"},
        {"an id used again after its end marker",
         "AB01    1990   100   110   999\nAB01    1985   120   130   999\nAB01    1990   140   999\n",
         {{"AB01", 1990, {1.0, 1.1}}, {"AB01.2", 1985, {1.2, 1.3}}, {"AB01.3", 1990, {1.4}}},
         "AB01 at line 2, after its end at line 1, read as AB01.2"},
        {"a series that starts again at an earlier year without an end marker",
         "AB01    1990   100   110\nAB01    1985   120   999\n",
         {{"AB01", 1990, {1.0, 1.1}}, {"AB01.2", 1985, {1.2}}},
         "starts again at 1985 where 1992 comes next"},
        {"filler values past the decade's end",
         "134203  1693   117   145   149    80   141   152   183    -8    -8    -8\n134203  1700   100   999\n",
         {{"134203", 1693, {1.17, 1.45, 1.49, 0.80, 1.41, 1.52, 1.83, 1.00}}},
         "values past their decade's end"},
        {"the end marker one field past the decade's end",
         "A       1995   100   200   300   400   500   999\n",
         {{"A", 1995, {1, 2, 3, 4, 5}}},
         ""},
        {"a short line inside a series: its years missing",
         "627052  1800    76    46    47    47    91    94    89   126\n627052  1810    50   999\n",
         {{"627052", 1800, {0.76, 0.46, 0.47, 0.47, 0.91, 0.94, 0.89, 1.26, NA, NA, 0.50}}},
         "627052 1808 to 1809"},
        {"text after the values",
         "119501a 1850   620   520  gap\n119501a 1852   999\n",
         {{"119501a", 1850, {6.2, 5.2}}},
         "text after the values, ignored: line 1 \"gap\""},
        {"a commented header inside the file",
         "X1      1990   100   999\n# 826000 1 HORNBY CABIN\n# 826000 2 N.W.T.\nX2      1990   200   999\n",
         {{"X1", 1990, {1.0}}, {"X2", 1990, {2.0}}},
         "header or comment lines inside the file, skipped: lines 2-3"},
        {"a second site's numbered header inside the file",
         "X1      1990   100   999\nY      1 Other site\nY      2 Country\nY      3 Someone\nY1      1990   200   999\n",
         {{"X1", 1990, {1.0}}, {"Y1", 1990, {2.0}}},
         "lines 2-4"},
        {"a second site's header, its numbers in column 9, inside the file",
         "X1      1990   100   999\nAEH     1 Ain El Halfa\nAEH     2 Algeria\nAEH     3 Touchan\nY1      1990   200   999\n",
         {{"X1", 1990, {1.0}}, {"Y1", 1990, {2.0}}},
         "header or comment lines inside the file, skipped: lines 2-4"},
        {"a line that is no ring-width line",
         "A       1990   100   120\nthis is not data\nA       1992   130   999\n",
         {{"A", 1990, {1.0, 1.2, 1.3}}},
         "not ring-width lines, skipped: line 2 \"this is not data\""},
        {"both precisions in one file",
         "A       1990   123   999\nB       1990   123 -9999\n",
         {{"A", 1990, {1.23}}, {"B", 1990, {0.123}}},
         "1 series in 0.01 mm (end marker 999), 1 in 0.001 mm"},
        {"999 as a width at a line's end in a 0.001 mm series",
         "A       1990   100   200   300   400   500   600   700   800   900   999\nA       2000   500 -9999\n",
         {{"A", 1990, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.999, 0.5}}},
         ""},
        {"999 ends a series in a file without -9999, whatever follows it",
         "A       1990   100   999     0     0\nB       1990   100   999\n",
         {{"A", 1990, {1.0}}, {"B", 1990, {1.0}}},
         ""},
        {"a negative width: a ring not measured; zero: a ring absent",
         "A       1990   100    -1     0   999\n",
         {{"A", 1990, {1.0, NA, 0.0}}},
         ""},
        {"a series without end marker takes the others' precision",
         "A       1990   100 -9999\nB       1990   100   200\n",
         {{"A", 1990, {0.1}}, {"B", 1990, {0.1, 0.2}}},
         "without an end marker (999 or -9999), read to their last value in 0.001 mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        TucsonRwl read;
        ASSERT_NO_THROW(read = readTucsonRwl(c.text, "x.rwl"));
        ASSERT_EQ(read.series.size(), c.series.size());
        for (std::size_t i = 0; i < c.series.size(); ++i) {
            const RingWidthSeries& got = read.series[i];
            const Expected& want = c.series[i];
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.firstYear, want.firstYear) << want.id;
            ASSERT_EQ(got.widths.size(), want.widths.size()) << want.id;
            for (std::size_t t = 0; t < want.widths.size(); ++t) {
                if (std::isnan(want.widths[t]))
                    EXPECT_TRUE(std::isnan(got.widths[t])) << want.id << " at " << t;
                else
                    EXPECT_DOUBLE_EQ(got.widths[t], want.widths[t]) << want.id << " at " << t;
            }
        }
        const std::string said = allSaid(read);
        if (*c.said)
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        else
            EXPECT_EQ(said, "");
    }
}

TEST(TucsonRwl, LineEndsNeverChangeWhatIsRead) {
    const std::string lf = "AB     1 Site\nAB     2 Country\n\nA       1990   100   120\nA       1992   130   999\n";
    std::string cr = lf, crlf;
    for (char& ch : cr)
        if (ch == '\n') ch = '\r';
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const std::string& text : {cr, crlf}) {
        const TucsonRwl r = readTucsonRwl(text, "x");
        ASSERT_EQ(r.series.size(), 1u);
        EXPECT_EQ(r.series[0].widths, (std::vector<double>{1.0, 1.2, 1.3}));
    }
    // Line numbers in what is said count CR-only lines too.
    const TucsonRwl odd = readTucsonRwl("A       1990   100\r\rjunk\rA       1991   999\r", "x");
    EXPECT_NE(allSaid(odd).find("line 3 \"junk\""), std::string::npos) << allSaid(odd);
}

TEST(TucsonRwl, RefusesWhatHoldsNoWidth) {
    for (const char* text : {"", "AB     1 Site\nAB     2 Country\n", "A       1990   999\n", "A       1990    -5    -5   999\n"}) {
        try {
            (void)readTucsonRwl(text, "x.rwl");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find("\"x.rwl\""), std::string::npos) << e.what();
        }
    }
}

TEST(ItrdbMetadata, SiteSpeciesCoordinatesAndElevation) {
    const std::string text = "# Stahle - Don Pedro - QUDG - ITRDB CA616\r\n"
                             "#--------------------\r\n"
                             "# Site_Information\r\n"
                             "#   Site_Name: Don Pedro Reservoir and Green Valley\r\n"
                             "#   Location: California\r\n"
                             "#   Northernmost_Latitude: 37.72\r\n"
                             "#   Southernmost_Latitude: 37.72\r\n"
                             "#   Easternmost_Longitude: -120.42\r\n"
                             "#   Westernmost_Longitude: -120.42\r\n"
                             "#   Elevation_m: 274\r\n"
                             "#   Collection_Name: CA616\r\n"
                             "#   Species_Name: Quercus douglasii Hook. and Arn.\r\n"
                             "#   Common_Name: blue oak\r\n"
                             "#   Tree_Species_Code: QUDG\r\n"
                             "age_CE\tdpr01a_raw\r\n"
                             "#   Site_Name: not the description any more\r\n";
    const std::optional<ItrdbMetadata> m = parseItrdbMetadata(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(metadataLines(*m), (std::vector<std::string>{
                                     "site: Don Pedro Reservoir and Green Valley, California (CA616)",
                                     "species: Quercus douglasii Hook. and Arn. (blue oak, QUDG)",
                                     "coordinates: 37.72 N, 120.42 W, elevation 274 m"}));
    EXPECT_FALSE(parseItrdbMetadata("A       1990   100   999\n"));
    EXPECT_EQ(itrdbMetadataPath("dir/ca616.rwl"), "dir/ca616-rwl-noaa.txt");
    EXPECT_EQ(itrdbMetadataPath("dir.x/ca616"), "");
}

// A citation run over lines without "#" (rwl/wrapped-rwl-noaa.txt) is read
// past, not taken for the data: the site after it is found, and a note says
// so; a file beside the ring widths that gives nothing is noted too.
TEST(ItrdbMetadata, CitationOverLinesWithoutHashIsReadPast) {
    const std::string data = std::string(ARBOLAB_TEST_DATA) + "/rwl/";
    const std::optional<ItrdbMetadata> m = parseItrdbMetadata(test::readText(data + "wrapped-rwl-noaa.txt"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->linesWithoutHash, 2);
    EXPECT_EQ(metadataLines(*m), (std::vector<std::string>{"site: Riddes, Switzerland (SWIT321)",
                                                           "species: Pinus sylvestris L. (Scots pine, PISY)",
                                                           "coordinates: 46.15 N, 7.2167 E, elevation 860 m"}));
    EXPECT_EQ(parseItrdbMetadata(test::readText(data + "swit321-rwl-noaa.txt"))->linesWithoutHash, 0);
    // After "# Data:" every line without "#" is data, words too.
    EXPECT_EQ(parseItrdbMetadata("# Data:\nwords only\n#   Site_Name: late\n"), std::nullopt);
    EXPECT_EQ(parseItrdbMetadata("#   Location: Yukon\n1990 1.2 NA\n#   Site_Name: late\n")->siteName, "");

    test::TempDir dir;
    test::writeText(dir / "x-rwl-noaa.txt", test::readText(data + "wrapped-rwl-noaa.txt"));
    EXPECT_EQ(metadataNote(dir / "x.rwl", itrdbMetadataBeside(dir / "x.rwl")),
              "the metadata file \"" + dir / "x-rwl-noaa.txt" +
                  "\" has 2 lines without \"#\" inside its description (a citation run over lines), read past");
    test::writeText(dir / "y-rwl-noaa.txt", "Site: Riddes\nno template here\n");
    EXPECT_EQ(itrdbMetadataBeside(dir / "y.rwl"), std::nullopt);
    EXPECT_NE(metadataNote(dir / "y.rwl", std::nullopt).find("gave no site, species or coordinates"), std::string::npos);
    EXPECT_EQ(metadataNote(dir / "z.rwl", std::nullopt), "");  // none there: nothing to tell
}

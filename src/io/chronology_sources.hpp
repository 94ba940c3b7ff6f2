#pragma once
// Chronologies and ring widths in the forms dendrochronologists keep them:
// Tucson/ITRDB standard chronology (.crn) and ring-width (.rwl) files, and
// CSV tables. Each becomes one or more year/index series. Ring-width files
// are read by io/tucson_rwl.
#include <string>
#include <string_view>
#include <vector>

namespace arbolab {

struct ChronologySeries {
    std::string name;
    std::vector<int> years;      // increasing
    std::vector<double> index;   // one per year
    std::vector<int> depth;      // samples per year, where the source gives it (else empty)
};

struct RingWidthSeries {
    std::string id;
    int firstYear = 0;
    std::vector<double> widths;  // mm, one per year from firstYear; NaN for a ring not measured
};

// Every chronology of a Tucson .crn file, in file order (a file may hold the
// standard, residual and ARSTAN chronologies one after another).
std::vector<ChronologySeries> parseTucsonCrn(std::string_view content, const std::string& name);

// Every index column of a CSV with a header: a "year" column (else the
// first) and one or more index columns; empty cells are years without value.
std::vector<ChronologySeries> parseChronologyCsv(std::string_view content, const std::string& name);

enum class ChronologyKind { YearIndex, TucsonCrn, TucsonRwl, Csv };

// The kind of a chronology or ring-width file, from its content. Throws
// InputError naming the kinds accepted when it is none of them.
ChronologyKind chronologyKindOf(std::string_view content, const std::string& name);

// "year index" lines, the form the run reads; with `withDepth` and where
// the series has one, the sample depth after the index ("year index depth":
// the run reads the first two and passes over the rest).
std::string yearIndexText(const ChronologySeries& series, bool withDepth = false);

}  // namespace arbolab

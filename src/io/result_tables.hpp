#pragma once
// The result files of a run as numbers: the yearly result table, written
// from its rows and read back, and the daily growth rates of the protocol.
#include <string>
#include <string_view>
#include <vector>

namespace arbolab {

// One line of the yearly result table, in its column order.
struct YearRow {
    int year = 0;
    double model = 0, crn = 0;    // simulated index, observed chronology
    double nmod = 0, ncrn = 0;    // both standardised
    int dayTmin = 0;              // first day warmer than T1
    int begin = 0, end = 0;       // the growth season's first and last day
    int begin2 = 0, end2 = 0;     // a second season (always 0)
    double temTmin = 0, temTbeg = 0;  // 10-day temperature sums on dayTmin and on the growth start
    double rate = 0;              // growth rate on the first day of the season
};

// The table under its heading "Calculation from FIRST to LAST".
struct YearlyTable {
    int firstYear = 0, lastYear = 0;
    std::vector<YearRow> rows;
};

// The text of the result file: the heading, the column names and one
// fixed-width line per year, CR LF line ends.
std::string yearlyTableText(const YearlyTable& table);

// The daily growth rates limited by water and by temperature of one year,
// and the soil moisture (v/vs, to the protocol's 3 decimals).
struct YearDays {
    int year = 0;
    std::vector<double> water, temperature, moisture;  // day 1 first
};

struct RunResults {
    std::vector<YearRow> years;
    std::vector<YearDays> days;
};

// Both files read back, as a run writes them (either decimal separator).
// InputError naming the file and line when either is not as a run writes it.
RunResults readRunResults(std::string_view table, std::string_view protocol);

}  // namespace arbolab

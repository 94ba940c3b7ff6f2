#pragma once
// Tucson ring-width (.rwl) files as the ITRDB archive holds them, not only
// as the format describes them. A data line is fixed columns: the series id
// in columns 1-8, the year of its first value in 9-12, then up to ten values
// of 6 columns each, one per year to the end of the line's decade; 999 ends
// a series measured in 0.01 mm, -9999 one measured in 0.001 mm.
//
// What real files do besides, and how it is read:
// - header lines, numbered (" 1", " 2", " 3" after the site id) or not, and
//   comments (#): recognised by not being data lines; at the top they are
//   the header, inside the file they are skipped with a note;
// - LF, CR LF or CR line ends, mixed too; a DOS end-of-file mark (Ctrl-Z);
// - a tab where blanks belong: tab stops every 8 columns, as editors set them;
// - an 8-character id running into the year ("HCZ0101a1820"), and values
//   filling their whole field ("35100117400" is 35100 and 117400);
// - values separated by blanks that do not keep to the columns;
// - BC years as negative numbers, the sign in column 8 for years before
//   -999, also after a 7-character id that fills columns 1-7
//   ("MNP147M-1230": the id MNP147M, the year -1230). Years are kept as the file writes them, decades beginning at
//   multiples of ten on both sides of 0. A file that steps from -1 straight
//   to 1 counts as historians do, without a year 0: its BC years are then
//   renumbered with a year 0 for 1 BC (-1 becomes 0, -10 becomes -9), so
//   that years stay consecutive numbers, and the report says so;
// - an id used again after its end marker (two cores given one id, or a core
//   measured twice): a series of its own, "ID.2", with a warning;
// - a decade line read only to its decade's end (filler such as -8 beyond
//   it ignored), an end marker just past the decade's end accepted;
// - a short line inside a series: the years it lacks are missing, with a
//   warning; a negative width is a ring not measured;
// - text after the values ("gap") ignored, with a note.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/chronology_sources.hpp"

namespace arbolab {

// The lines of a Tucson file, whatever their line ends: LF, CR LF, CR alone,
// and CRs doubled before an LF count as one end. A leading byte-order mark
// and DOS end-of-file marks (Ctrl-Z) are dropped.
class TucsonLines {
public:
    explicit TucsonLines(std::string_view text);
    std::optional<std::string_view> next() noexcept;
    int number() const noexcept { return number_; }  // 1-based, of the line last given

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0, pendingEnds_ = 0;
};

struct TucsonRwl {
    std::vector<RingWidthSeries> series;  // in order of first appearance
    std::vector<std::string> warnings;    // where the file is odd, one sentence each
    std::vector<std::string> notes;       // what was read past, and the conventions applied
};

// Throws InputError naming the file when it holds no ring-width series.
TucsonRwl readTucsonRwl(std::string_view content, const std::string& name);

// True when the line is a Tucson ring-width data line (tabs and line ends
// as above), for telling file forms apart.
bool isTucsonRwlDataLine(std::string_view line);

}  // namespace arbolab

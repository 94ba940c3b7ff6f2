// Chronologies and ring widths as columns: a standard chronology built from
// ring widths in a file or in memory, and the ring widths of a file.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "api/site_request.hpp"
#include "chronology/chronology_builder.hpp"
#include "io/chronology_sources.hpp"
#include "io/tucson_rwl.hpp"
#include "platform/file_io.hpp"

namespace arbolab::api {
namespace {

// Stands where a file name would, both in the error messages and as the source name given to the
// core's builder.
constexpr const char* RING_WIDTHS_IN_MEMORY = "(ring widths in memory)";

// Each column a series from its first to its last measured ring; a NaN
// between them is a ring not measured.
std::vector<RingWidthSeries> seriesOf(const RingWidths& in) {
    // The loop below reads names and widths by the same index, so the two counts must agree before
    // it starts.
    if (in.names.size() != in.widths.size())
        throw InputError("The ring widths " + std::string(RING_WIDTHS_IN_MEMORY) + " have " + std::to_string(in.names.size()) +
                         " names for " + std::to_string(in.widths.size()) + " series");
    // A series keeps only its first year and a run of widths, so a width's place alone gives its
    // year, and a gap in the years would shift every later ring. The comparison starts at the
    // second year, so no years or a single one pass.
    for (std::size_t i = 1; i < in.years.size(); ++i)
        if (in.years[i] != in.years[i - 1] + 1)
            throw InputError("The ring widths " + std::string(RING_WIDTHS_IN_MEMORY) + ": the year " + std::to_string(in.years[i]) +
                             " follows " + std::to_string(in.years[i - 1]) + "; the years must run one by one");
    std::vector<RingWidthSeries> out;
    for (std::size_t s = 0; s < in.widths.size(); ++s) {
        const std::vector<double>& w = in.widths[s];
        // The positions found in w are used as positions in the years too, so each series needs
        // one value, or a NaN, for each year.
        if (w.size() != in.years.size())
            throw InputError("The ring widths " + std::string(RING_WIDTHS_IN_MEMORY) + ": the series " + in.names[s] + " has " +
                             std::to_string(w.size()) + " values for " + std::to_string(in.years.size()) + " years");
        const auto measured = [](double v) { return !std::isnan(v); };
        // NaNs at both ends are cut off and those inside are kept. With years 1900 to 1904 and
        // widths NaN, 1.2, NaN, 0.8, NaN, first is position 1 and last is position 4, giving three
        // widths from 1901.
        const auto first = std::find_if(w.begin(), w.end(), measured);
        if (first == w.end()) continue;  // no ring at all
        // The search runs backwards, and base() turns its result into the position just after the
        // last measured ring, so first to last is a half-open range.
        const auto last = std::find_if(w.rbegin(), w.rend(), measured).base();
        // An infinite value counts as measured above, so it is caught here even at an end of the
        // series. A width of zero is accepted.
        for (auto it = first; it != last; ++it)
            if (!std::isnan(*it) && (!std::isfinite(*it) || *it < 0))
                throw InputError("The ring widths " + std::string(RING_WIDTHS_IN_MEMORY) + ": the series " + in.names[s] +
                                 " has a width that is negative or not finite in " +
                                 std::to_string(in.years[static_cast<std::size_t>(it - w.begin())]));
        out.push_back({in.names[s], in.years[static_cast<std::size_t>(first - w.begin())], std::vector<double>(first, last)});
    }
    return out;
}

// Leaves the statistics NaN and the report empty; takeReport fills them afterwards when there is a
// report.
ChronologyData dataOf(const ChronologySeries& s, const std::string& kind) {
    ChronologyData out;
    std::vector<int> depth = s.depth;
    // Keeps the depth column as long as the year column, with INT_MIN marking each year.
    if (depth.size() != s.years.size()) depth.assign(s.years.size(), INT_MIN);  // not known
    out.years.integer("year", s.years).real("index", s.index).integer("depth", depth);
    out.kind = kind;
    out.name = s.name;
    out.rbar = out.eps = out.meanDepth = std::numeric_limits<double>::quiet_NaN();
    return out;
}

void takeReport(ChronologyData& out, const ChronologyReport& r) {
    out.rbar = r.rbar;
    out.eps = r.eps;
    out.series = r.series;
    out.rbarPairs = r.rbarPairs;
    out.meanDepth = r.meanDepth;
    out.report = reportLines(r);
}

}  // namespace

ChronologyData buildChronology(const std::variant<std::string, RingWidths>& source, const std::string& detrend, int minDepth,
                               const std::string& series, const SettingTexts& more) {
    return translatingErrors([&] {
        SiteSettings settings;
        settings.detrend = detrend;
        settings.min_depth = std::to_string(minDepth);
        settings.chronology_series = series;
        applySettings(settings, more, {SettingGroup::ClimateReading, SettingGroup::ChronologyReading});
        const SiteOptions options = readingOf(settings);
        if (const RingWidths* widths = std::get_if<RingWidths>(&source)) {
            const BuiltChronology built = arbolab::buildChronology(seriesOf(*widths), options.chronology, RING_WIDTHS_IN_MEMORY);
            ChronologyData out = dataOf(built.chronology, "ring widths in memory");
            takeReport(out, built.report);
            return out;
        }
        const std::string& file = std::get<std::string>(source);
        const LoadedChronology loaded = loadChronology(file, options);
        if (loaded.yearIndex) throw InputError("The chronology file \"" + file + "\" is already year-index lines");
        ChronologyData out = dataOf(loaded.series, loaded.kind);
        if (loaded.report) takeReport(out, *loaded.report);
        return out;
    });
}

RingWidths readRingWidths(const std::string& file) {
    return translatingErrors([&] {
        const std::string content = readTextFile(file, CHRONOLOGY_TEXT);
        if (chronologyKindOf(content, file) != ChronologyKind::TucsonRwl)
            throw InputError("The file \"" + file + "\" holds no ring widths: it is read as a chronology");
        const TucsonRwl read = readTucsonRwl(content, file);
        const std::vector<RingWidthSeries>& series = read.series;
        RingWidths out;
        for (const std::string& w : read.warnings) out.notes.push_back("warning: " + w);
        for (const std::string& n : read.notes) out.notes.push_back("note: " + n);
        if (series.empty()) return out;
        int first = INT_MAX, last = INT_MIN;
        for (const RingWidthSeries& s : series) {
            first = std::min(first, s.firstYear);
            last = std::max(last, s.firstYear + static_cast<int>(s.widths.size()) - 1);
        }
        for (int y = first; y <= last; ++y) out.years.push_back(y);
        for (const RingWidthSeries& s : series) {
            out.names.push_back(s.id);
            std::vector<double> w(out.years.size(), std::numeric_limits<double>::quiet_NaN());
            std::copy(s.widths.begin(), s.widths.end(), w.begin() + (s.firstYear - first));
            out.widths.push_back(std::move(w));
        }
        return out;
    });
}

}  // namespace arbolab::api

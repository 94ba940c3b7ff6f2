// The Tucson ring-width reader and the ITRDB metadata reader over any bytes.
// Whatever the reader accepts holds series it could have read: unique ids,
// widths that begin and end with a measured ring, none negative. And the
// line ends never matter: the same lines joined by LF or by CR read the same.
#include <cmath>
#include <set>

#include "fuzz_input.hpp"
#include "chronology/chronology_builder.hpp"
#include "io/itrdb_metadata.hpp"
#include "io/tucson_rwl.hpp"
#include "platform/errors.hpp"

namespace {

std::string joined(std::string_view text, const char* end) {
    // The lines of a text do not hold its byte-order mark: it stays in front.
    std::string out(text.substr(0, 3) == "\xEF\xBB\xBF" ? "\xEF\xBB\xBF" : "");
    arbolab::TucsonLines lines(text);
    while (std::optional<std::string_view> line = lines.next()) out.append(*line).append(end);
    return out;
}

bool same(const arbolab::TucsonRwl& a, const arbolab::TucsonRwl& b) {
    if (a.series.size() != b.series.size() || a.warnings != b.warnings || a.notes != b.notes) return false;
    for (std::size_t i = 0; i < a.series.size(); ++i) {
        const arbolab::RingWidthSeries &x = a.series[i], &y = b.series[i];
        if (x.id != y.id || x.firstYear != y.firstYear || x.widths.size() != y.widths.size()) return false;
        for (std::size_t t = 0; t < x.widths.size(); ++t)
            if (!(x.widths[t] == y.widths[t] || (std::isnan(x.widths[t]) && std::isnan(y.widths[t])))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace arbolab;
    const std::string_view text = fuzz::asText(data, size);
    if (const std::optional<ItrdbMetadata> m = parseItrdbMetadata(text)) (void)metadataLines(*m);

    TucsonRwl read;
    try {
        read = readTucsonRwl(text, "fuzz.rwl");
    } catch (const ArbolabError&) {
        // Refused: so must the same lines be with other line ends.
        for (const char* end : {"\n", "\r"}) {
            try {
                (void)readTucsonRwl(joined(text, end), "fuzz.rwl");
                __builtin_trap();
            } catch (const ArbolabError&) {
            }
        }
        return 0;
    }
    std::set<std::string> ids;
    for (const RingWidthSeries& s : read.series) {
        if (s.widths.empty() || !ids.insert(s.id).second) __builtin_trap();
        if (std::isnan(s.widths.front()) || std::isnan(s.widths.back())) __builtin_trap();
        for (double w : s.widths)
            if (w < 0 || std::isinf(w)) __builtin_trap();
    }
    for (const char* end : {"\n", "\r"})
        if (!same(read, readTucsonRwl(joined(text, end), "fuzz.rwl"))) __builtin_trap();
    try {
        const BuiltChronology b = buildChronology(read.series, Detrending::Spline, 1, "fuzz");
        for (std::size_t i = 1; i < b.chronology.years.size(); ++i)
            if (b.chronology.years[i] <= b.chronology.years[i - 1]) __builtin_trap();
    } catch (const ArbolabError&) {
    }
    return 0;
}

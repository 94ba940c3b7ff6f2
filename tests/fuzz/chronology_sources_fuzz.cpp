// The chronology and ring-width readers over any bytes, and the chronology
// built from whatever ring widths they accept.
#include <cmath>

#include "fuzz_input.hpp"
#include "io/chronology_file.hpp"
#include "io/chronology_sources.hpp"
#include "chronology/chronology_builder.hpp"
#include "io/tucson_rwl.hpp"
#include "platform/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace arbolab;
    const std::string_view text = fuzz::asText(data, size);
    try {
        (void)chronologyKindOf(text, "fuzz");
    } catch (const ArbolabError&) {
    }
    std::vector<ChronologySeries> all;
    try {
        all = parseTucsonCrn(text, "fuzz.crn");
    } catch (const ArbolabError&) {
    }
    try {
        for (ChronologySeries& s : parseChronologyCsv(text, "fuzz.csv")) all.push_back(std::move(s));
    } catch (const ArbolabError&) {
    }
    try {
        const TucsonRwl rwl = readTucsonRwl(text, "fuzz.rwl");
        const BuiltChronology b = buildChronology(rwl.series, Detrending::Spline, 1, "fuzz");
        if (b.chronology.years.size() != b.chronology.index.size()) __builtin_trap();
        all.push_back(b.chronology);
        (void)buildChronology(rwl.series, Detrending::NegativeExponential, 2, "fuzz");
    } catch (const ArbolabError&) {
    }
    // Whatever was read reads back through the year-index reader.
    for (const ChronologySeries& s : all) {
        if (s.years.empty()) continue;
        INTEGER100 YEAR;
        REAL100 GR;
        bool finite = true;
        for (double v : s.index) finite = finite && std::isfinite(v);
        if (!finite) continue;
        try {
            (void)parseChronology(yearIndexText(s), "fuzz", s.years.front(), s.years.back(), YEAR, GR);
        } catch (const ArbolabError&) {
            __builtin_trap();
        }
    }
    return 0;
}

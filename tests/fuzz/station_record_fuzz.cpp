// The station-record readers over any bytes, in each unit choice and with
// columns named or not; what they accept must keep the physical bounds and
// make per-year texts that read back to the same days and a gap report. The decimal reader on its
// own must agree with the floating-point one.
#include <charconv>
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "io/calendar.hpp"
#include "io/climate_file.hpp"
#include "io/climate_record.hpp"
#include "io/station/climate_gaps.hpp"
#include "io/station/exact_decimal.hpp"
#include "io/station/record_builder.hpp"
#include "io/station/station_forms.hpp"
#include "platform/errors.hpp"

namespace {

using namespace arbolab;

// Column namings worth trying: none, the plain names, codes as MeteoSwiss
// gives them, a date in three columns. Chosen by the input's first byte.
const char* const NAMINGS[] = {
    "", "date=date,tmax=tmax,tmin=tmin,prcp=prcp", "date=date,tmean=tre200d0,prcp=rre150d0",
    "tmax=tre200dx,tmin=tre200dn,prcp=rre150d0", "year=year,month=month,day=day,tmean=t,prcp=p",
};

void checkDecimal(std::string_view text) {
    const ExactDecimal d = parseExactDecimal(text);
    if (d.status != DecimalStatus::Number) return;
    // The exact count against the nearest double of the same text.
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '+')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    double expected = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), expected);
    if (ec != std::errc{} || end != t.data() + t.size()) {
        // from_chars refuses "7." and "+-" forms the reader takes; the shapes
        // it refuses that are numbers carry a point at either end.
        if (t.find('.') == std::string_view::npos) __builtin_trap();
        return;
    }
    const double got = static_cast<double>(d.value) / static_cast<double>(EXACT_ONE);
    if (std::fabs(got - expected) > 1e-9 * std::max(1.0, std::fabs(expected)) + 1e-24) __builtin_trap();
    // The rounding to whole units against the plain 128-bit division.
    for (const int c : {1, 2, 9, 18}) {
        const Exact n = d.value * 254, unit = c * EXACT_ONE;
        const Exact plain = n >= 0 ? (2 * n + unit) / (2 * unit) : -((-2 * n + unit) / (2 * unit));
        if (roundedUnits(n, c) != plain) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = fuzz::asText(data + 1, size - 1);
    if (size < 64) checkDecimal(text);
    ClimateColumns columns;
    try {
        columns = parseClimateColumns(NAMINGS[data[0] % std::size(NAMINGS)]);
    } catch (const ArbolabError&) {
        __builtin_trap();  // every naming above is well formed
    }
    for (ClimateUnits units : {ClimateUnits::Unstated, ClimateUnits::Metric, ClimateUnits::Standard}) {
        ClimateRecord r;
        try {
            r = parseClimateRecord(text, "fuzz.csv", {units, columns});
        } catch (const ArbolabError&) {
            continue;
        }
        if (r.days() < 1 || r.prec.size() != r.temp.size()) __builtin_trap();
        // The record runs from a day with a value to a day with a value.
        if ((r.prec.front() == MISSING_TENTHS && r.temp.front() == MISSING_TENTHS) ||
            (r.prec.back() == MISSING_TENTHS && r.temp.back() == MISSING_TENTHS))
            __builtin_trap();
        for (int k = 0; k < r.days(); ++k) {
            const int p = r.prec[static_cast<std::size_t>(k)], t = r.temp[static_cast<std::size_t>(k)];
            if (p != MISSING_TENTHS && (p < 0 || p > HIGHEST_PRECIPITATION)) __builtin_trap();
            if (t != MISSING_TENTHS && (t < LOWEST_TEMPERATURE || t > HIGHEST_TEMPERATURE)) __builtin_trap();
        }
        if (r.firstYear() < FIRST_RECORD_YEAR || r.lastYear() > LAST_RECORD_YEAR) __builtin_trap();
        for (std::size_t k = 1; k < r.repeatedDays.size(); ++k)
            if (r.repeatedDays[k - 1] >= r.repeatedDays[k]) __builtin_trap();
        const int first = r.firstYear(), last = r.lastYear();
        (void)climateGaps(r, first, std::min(last, first + 3));
        // The first years and the last: what import-climate writes of each.
        for (int y = first; y <= last; y = y < first + 3 || y >= last - 1 ? y + 1 : last - 1) {
            if (!r.hasYear(y)) continue;
            const std::string written = yearFileText(r, y);
            const std::string name = "site" + std::to_string(y) + ".cli";
            ARRAY366 PREC, TEMP;
            readDayColumns(written, name, modelYearLength(y), PREC, TEMP);
            for (int d = 1; d <= modelYearLength(y); ++d) {
                const bool exists = !isExtraModelDay(y, d);
                const int n = modelDayNumber(y, d);
                if (PREC[d] != (exists ? r.precOn(n) : MISSING_TENTHS)) __builtin_trap();
                if (TEMP[d] != (exists ? r.tempOn(n) : MISSING_TENTHS)) __builtin_trap();
            }
            // As a run reads the written year: a year the record has is one
            // the model can take.
            ARRAY30 P;
            P[26] = P[28] = 1;
            int M = 0, NU = 0, LEAP = 0;
            try {
                parseClimate(written, name, P, TEMP, PREC, M, NU, LEAP);
            } catch (const ArbolabError&) {
                __builtin_trap();
            }
            if (LEAP != modelYearLength(y) || M < 1 || NU < 0 || M + NU > LEAP) __builtin_trap();
        }
    }
    return 0;
}

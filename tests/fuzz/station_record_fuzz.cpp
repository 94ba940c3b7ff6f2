// The station-record readers over any bytes, in each unit choice; what they
// accept must make per-year texts the climate reader takes and a gap report.
#include <string>

#include "fuzz_input.hpp"
#include "io/climate_file.hpp"
#include "io/climate_record.hpp"
#include "io/station/climate_gaps.hpp"
#include "io/station/station_forms.hpp"
#include "platform/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace arbolab;
    const std::string_view text = fuzz::asText(data, size);
    for (ClimateUnits units : {ClimateUnits::Unstated, ClimateUnits::Metric, ClimateUnits::Standard}) {
        ClimateRecord r;
        try {
            r = parseClimateRecord(text, "fuzz.csv", units);
        } catch (const ArbolabError&) {
            continue;
        }
        if (r.days() < 1 || r.prec.size() != r.temp.size()) __builtin_trap();
        const int first = r.firstYear(), last = std::min(r.lastYear(), first + 3);
        (void)climateGaps(r, first, last);
        for (int y = first; y <= last; ++y) {
            if (!r.hasYear(y)) continue;
            // A run on the record takes the columns its per-year file would hold.
            ARRAY366 PREC, TEMP, prec, temp;
            const std::string name = "site" + std::to_string(y) + ".cli";
            readDayColumns(yearFileText(r, y), name, y % 4 == 0 ? 366 : 365, PREC, TEMP);
            yearColumns(r, y, prec, temp);
            for (int d = 1; d <= (y % 4 == 0 ? 366 : 365); ++d)
                if (PREC[d] != prec[d] || TEMP[d] != temp[d]) __builtin_trap();
        }
    }
    return 0;
}

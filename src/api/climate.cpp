// A climate file read as a run reads it, as columns.
#include <cmath>
#include <limits>

#include "api/site_request.hpp"
#include "io/station/day_columns.hpp"
#include "io/station/station_forms.hpp"

namespace arbolab::api {

ClimateData readClimate(const std::string& file, const std::string& units, const std::string& columns) {
    return translatingErrors([&] {
        SiteSettings settings;
        settings.climate_units = units;
        settings.climate_columns = columns;
        const SiteOptions options = readingOf(settings);
        const ClimateReading reading(options.climateUnits, options.climateColumns);
        std::optional<ClimateRecord> record = readClimateRecordUnlessYearFile(file, reading);
        if (!record) record = recordOfYearFiles(file);
        const ClimateRecord& r = *record;
        const double missing = std::numeric_limits<double>::quiet_NaN();
        std::vector<int> date(static_cast<std::size_t>(r.days()));
        std::vector<double> tmean(date.size()), prcp(date.size());
        for (std::size_t i = 0; i < date.size(); ++i) {
            date[i] = r.firstDay + static_cast<int>(i);
            // Tenths divided by ten: the nearest double to the decimal, which a run given it reads back as the same tenths.
            tmean[i] = r.temp[i] == MISSING_TENTHS ? missing : r.temp[i] / 10.0;
            prcp[i] = r.prec[i] == MISSING_TENTHS ? missing : r.prec[i] / 10.0;
        }
        ClimateData out;
        out.days.date("date", std::move(date)).real("tmean", std::move(tmean)).real("prcp", std::move(prcp));
        out.kind = r.kind;
        out.station = r.station;
        out.latitude = r.latitude;
        return out;
    });
}

}  // namespace arbolab::api

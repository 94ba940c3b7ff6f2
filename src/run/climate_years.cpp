#include "run/climate_years.hpp"

#include "io/calendar.hpp"
#include "io/climate_file.hpp"
#include "io/climate_record.hpp"
#include "platform/file_io.hpp"

namespace arbolab {

namespace {

// Reads year y into `year` from `CLIMFILE` (the station record or the cache
// in `options`, else the disk, into `buffer`), carrying TEM and PRE from the
// years before.
void readClimateYear(const GrowthOptions& options, int y, const std::string& CLIMFILE, const ARRAY30& P,
                     ARRAY366& TEM, ARRAY366& PRE, std::string& buffer, ClimateYear& year) {
    try {
        if (options.record) {
            // The columns a per-year file of the year would hold, without the text.
            year.found = options.record->hasYear(y);
            if (year.found) {
                year.LEAP_YEAR = modelYearLength(y);
                yearColumns(*options.record, y, PRE, TEM);
                prepareDayColumns(CLIMFILE, year.LEAP_YEAR, P, TEM, PRE, year.M, year.NU, &year.missing);
                year.TEM = TEM;
                year.PRE = PRE;
            }
            return;
        }
        std::string_view text;
        if (options.climate) {
            const auto it = options.climate->find(CLIMFILE);
            year.found = it != options.climate->end();
            if (year.found) text = it->second;
        } else {
            year.found = readTextFileIfPresent(CLIMFILE, buffer, CLIMATE_YEAR_TEXT);  // one open: the check is the reading
            text = buffer;
        }
        if (year.found) {
            parseClimate(text, CLIMFILE, P, TEM, PRE, year.M, year.NU, year.LEAP_YEAR, &year.missing);
            year.TEM = TEM;
            year.PRE = PRE;
        }
    } catch (...) {
        year.error = std::current_exception();
    }
}

}  // namespace

namespace {

// The file of year y: `firstFile` for BEGYEAR, PATHCLI + AREANAME + y + ".cli" after it.
std::string climateFileOf(int y, int BEGYEAR, const std::string& firstFile, const std::string& PATHCLI,
                          const std::string& AREANAME) {
    return y == BEGYEAR ? firstFile : PATHCLI + AREANAME + std::to_string(y) + ".cli";
}

}  // namespace

ClimateReader::ClimateReader(const GrowthOptions& options, std::string firstFile, std::string PATHCLI,
                             std::string AREANAME, int BEGYEAR, const ARRAY30& P)
    : options_(options),
      firstFile_(std::move(firstFile)),
      PATHCLI_(std::move(PATHCLI)),
      AREANAME_(std::move(AREANAME)),
      BEGYEAR_(BEGYEAR),
      P_(P) {}

const ClimateYear& ClimateReader::take(int y) {
    year_ = ClimateYear{};
    readClimateYear(options_, y, climateFileOf(y, BEGYEAR_, firstFile_, PATHCLI_, AREANAME_), P_, TEM_, PRE_, buffer_, year_);
    if (year_.error) std::rethrow_exception(year_.error);
    return year_;
}

PreparedClimate::PreparedClimate(const GrowthOptions& options, const std::string& firstFile, int ENDYEAR,
                                 const ARRAY30& P)
    : BEGYEAR_(climateFileYear(firstFile)) {
    std::string PATHCLI, FILECLI;
    NOOF(firstFile, PATHCLI, FILECLI);
    const std::string AREANAME = FILECLI.substr(0, FILECLI.size() - 4);
    ARRAY366 TEM, PRE;
    std::string buffer;
    years_.resize(static_cast<std::size_t>(ENDYEAR >= BEGYEAR_ ? ENDYEAR - BEGYEAR_ + 1 : 0));
    for (std::size_t i = 0; i < years_.size(); ++i) {
        const int y = BEGYEAR_ + static_cast<int>(i);
        readClimateYear(options, y, climateFileOf(y, BEGYEAR_, firstFile, PATHCLI, AREANAME), P, TEM, PRE, buffer, years_[i]);
        if (years_[i].error) break;  // a run stops at this year
    }
}

const ClimateYear& PreparedClimate::take(int y) {
    const ClimateYear& year = years_.at(static_cast<std::size_t>(y - BEGYEAR_));
    if (year.error) std::rethrow_exception(year.error);
    return year;
}

}  // namespace arbolab

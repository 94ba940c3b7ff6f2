#pragma once
// The climate years of a run as the model takes them, read either one at a
// time as the model goes or all at once for many runs over the same years.
#include <exception>
#include <string>
#include <vector>

#include "io/climate_file.hpp"
#include "platform/array1.hpp"
#include "run/growth_options.hpp"

namespace arbolab {

struct ClimateYear {
    bool found = false;  // false: no climate file, the year is skipped
    int M = 0, NU = 0, LEAP_YEAR = 0;
    // As reading the year left them: days a shorter year does not reach
    // keep the values of the years before, from 0 at the start of the run.
    ARRAY366 TEM, PRE;
    MissingDays missing;       // as the file marked them, before filling
    std::exception_ptr error;  // reading or parsing failed
};

// Where the run takes its years from, in order.
class ClimateYears {
public:
    virtual ~ClimateYears() = default;
    // Year y; throws what reading it threw.
    virtual const ClimateYear& take(int y) = 0;
};

// Each year read when the model takes it, into one slot reused from year to
// year: a run reads every year once, in order.
class ClimateReader : public ClimateYears {
public:
    ClimateReader(const GrowthOptions& options, std::string firstFile, std::string PATHCLI, std::string AREANAME,
                  int BEGYEAR, const ARRAY30& P);
    const ClimateYear& take(int y) override;

private:
    const GrowthOptions& options_;
    const std::string firstFile_, PATHCLI_, AREANAME_;
    const int BEGYEAR_;
    const ARRAY30 P_;
    ARRAY366 TEM_, PRE_;  // carried from year to year
    std::string buffer_;
    ClimateYear year_;
};

// Every year BEGYEAR..ENDYEAR read at once; shared read-only by many runs.
class PreparedClimate : public ClimateYears {
public:
    PreparedClimate(const GrowthOptions& options, const std::string& firstFile, int ENDYEAR, const ARRAY30& P);
    const ClimateYear& take(int y) override;

private:
    int BEGYEAR_;
    std::vector<ClimateYear> years_;
};

}  // namespace arbolab

#pragma once
// Delta change (Maraun 2016): the site's own daily record with every day's
// temperature shifted by a number of degrees and its precipitation
// multiplied by a factor, over the whole year or over chosen months.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "io/parameter_file.hpp"
#include "run/climate_years.hpp"

namespace arbolab {

// Months 1..12 a delta applies to; all twelve: the whole year.
struct MonthSet {
    std::array<bool, 13> in{};  // in[1..12]
    bool wholeYear() const noexcept;
    std::string text() const;   // "1-12", "6-8", "12-2"
};

// "6-8", "12-2" (across the new year) or "7"; InputError naming a month
// outside 1-12 or a text that is no month range.
MonthSet parseMonths(const std::string& text);
MonthSet wholeYear();

struct DeltaChange {
    double deltaT = 0;        // °C added to each day's temperature
    double precipFactor = 1;  // each day's precipitation multiplied
    MonthSet months = wholeYear();
};

// The lists of --delta-t and --precip-factor, checked before any run:
// InputError for a text that is no number, and for a factor at or below 0.
std::vector<double> parseDeltaList(const std::vector<std::string>& items, const char* option);
void checkPrecipitationFactors(const std::vector<double>& factors);

// A whole-year delta in the parameter file's own climate slots: each day's
// temperature becomes P26 × T + P27 and its precipitation P28 × P + P29 as
// the climate is read, so the shift goes into P27 and the factor into P28
// and P29. ΔT 0 and factor 1 leave the set exactly as it was.
ParameterSet withClimateSlots(ParameterSet set, const DeltaChange& delta);

// The years of a run with a seasonal delta applied to the days of the
// chosen months. This needs a path of its own: the parameter file's slots
// apply to every day of every year alike, and no slot names a month. The
// delta is applied to the climate as the model takes it (after P26..P29),
// each day placed in its month by the model's calendar.
class SeasonalClimate : public ClimateYears {
public:
    SeasonalClimate(ClimateYears& base, int firstYear, int lastYear, const DeltaChange& delta);
    const ClimateYear& take(int y) override;

private:
    int first_;
    std::vector<ClimateYear> years_;
};

}  // namespace arbolab

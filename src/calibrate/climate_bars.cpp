#include "calibrate/climate_bars.hpp"

#include <cmath>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {

namespace {
// Divisions, not products of 0.1: p / 10.0 is the double nearest the decimal.
double tenths(int p) { return p / 10.0; }
int ofTenths(double v) { return static_cast<int>(std::lround(v * 10)); }
double twentieths(int p) { return p / 20.0; }
int ofTwentieths(double v) { return static_cast<int>(std::lround(v * 20)); }
}  // namespace

TrackBarRule temperatureOffsetRule() {
    return {0, 0, 0, 0, 0, 0, 0, "Temperature offset", -OFFSET_REACH, OFFSET_REACH, 0, "Temperature offset ",
            ShownValue::Value, "", TEMPERATURE_OFFSET_KEY, tenths, ofTenths};
}

TrackBarRule precipitationFactorRule(double centre) {
    if (!(centre >= FACTOR_LOW && centre <= FACTOR_HIGH))
        throw InputError("The precipitation factor P28 can be fitted only from a factor between " + shortestRoundTrip(FACTOR_LOW) +
                         " and " + shortestRoundTrip(FACTOR_HIGH) + "; the parameter file's is " + shortestRoundTrip(centre));
    const int low = static_cast<int>(std::ceil((FACTOR_LOW - centre) * 20 - 1e-9));
    const int high = static_cast<int>(std::floor((FACTOR_HIGH - centre) * 20 + 1e-9));
    return {0, 0, 0, 0, 0, 0, 0, "Precipitation factor", low, high, 0, "Precipitation factor ", ShownValue::Value, "",
            PRECIPITATION_FACTOR_KEY, twentieths, ofTwentieths};
}

}  // namespace arbolab

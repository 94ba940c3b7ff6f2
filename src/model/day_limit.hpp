#pragma once
// What holds a day's growth rate down: the lower of the two rates (equal:
// neither). A water-limited day is too dry or too wet by its soil moisture:
// below W2 it stands on the rising limb of the water response, above W3 on
// its falling limb; between them (full water response) the rate is held
// down by frozen soil, the thawed share of the root zone, with soil
// melting on. One rule for the seasons figure, the report and the
// scenarios.
namespace arbolab {

enum class Limit { None, Temperature, TooDry, TooWet, Frozen };

// `printed`: the moisture's rounding where it is read back from the
// protocol's text (0.0005 for its 3 decimals), so a moisture printed at W2
// may be just below it and still count as dry; 0 for values in memory.
inline Limit dayLimit(double water, double temperature, double moisture, double w2, double w3, double printed = 0) {
    if (temperature < water) return Limit::Temperature;
    if (!(water < temperature)) return Limit::None;
    if (moisture < w2 + printed) return Limit::TooDry;
    if (moisture > w3 - printed) return Limit::TooWet;
    return Limit::Frozen;
}

}  // namespace arbolab

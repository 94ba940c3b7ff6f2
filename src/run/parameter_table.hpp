#pragma once
// The one table of the 21 tunable parameters: key, name, unit, the span and
// step of its trackbar, and what it means in the model. Every place that
// names a parameter (help texts, the README, the report, the calibration's
// findings, the tuning tab) takes it from here.
#include <string>
#include <string_view>
#include <vector>

namespace arbolab {

struct ParameterDescription {
    std::string_view key;      // "P1" … "P31", "PC1", as --tuned and --free take it
    std::string name;          // the tuning tab's caption, without its value
    std::string_view unit;     // "°C", "mm", "v/vs" (relative to saturated soil), "1" (dimensionless)
    double low = 0, high = 0;  // the trackbar's span, in values
    double step = 0;           // one trackbar position, in values
    std::string_view meaning;  // what the model does with it
};

// The 21 in key order (P1 … P22, PC1, P31).
const std::vector<ParameterDescription>& parameterTable();

// The entry with this key, of the 21 or of the climate's P27 and P28 (which
// a calibration may free); std::out_of_range for any other key.
const ParameterDescription& describeParameter(std::string_view key);

// "Min temperature T1 (°C)": the name with its unit, for labels.
std::string parameterLabel(const ParameterDescription& p);

// The table as aligned plain text (key, name, unit, span, step), for --help.
std::string parameterTableText();

// The table as Markdown with the meanings, as the README holds it.
std::string parameterTableMarkdown();

}  // namespace arbolab

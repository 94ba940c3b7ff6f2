#include "ui/window_words.hpp"

#include <regex>
#include <utility>

namespace arbolab {
namespace {

// Whole phrases first, where the core already names both (or says "say"),
// then each option alone. Order matters: the longer phrase wins.
const std::pair<const char*, const char*> PHRASES[] = {
    {"with --climate-columns (in the windows, the \"Climate columns\" field)", "in the \"Climate columns of a CSV file\" field"},
    {"say which with --climate-units metric (°C, mm) or --climate-units standard (°F, inches) "
     "(in the windows, \"Climate units of a CSV file\")",
     "choose which in the \"Climate units of a CSV file\" list: \"metric (°C, mm)\" or \"standard (°F, inches)\""},
    {"say --climate-units standard", "choose \"standard (°F, inches)\" in \"Climate units of a CSV file\""},
    {"--climate-units standard", "\"standard (°F, inches)\" in \"Climate units of a CSV file\""},
    {"--climate-units metric", "\"metric (°C, mm)\" in \"Climate units of a CSV file\""},
    {"--climate-units", "\"Climate units of a CSV file\""},
    {"(--soil-melting, the \"Soil Melting\" box)", "(the \"Soil Melting\" box)"},
    {"--soil-melting", "the \"Soil Melting\" box"},
    {"fewer free parameters (--free)", "fewer ticked parameters"},
    {"not computed (no cross-validation: --folds 0, or too small a --budget)",
     "not computed (no cross-validation: \"Cross-validation folds\" 0, or too small a budget)"},
    {"--verification none", "\"none\" in \"Verification years (Y1-Y2 or none)\""},
    // The stand's climate, on Open Data.
    {"(--stand-elevation M gives it; none says so)",
     "(the \"Stand elevation\" field gives it; none there says so)"},
    {"give --stand-elevation M for another, or none for", "type another in \"Stand elevation\", or none there for"},
    {"--station-elevation M gives it", "the \"Station elevation, m\" field gives it"},
    {"so give --station-elevation", "so type it in \"Station elevation, m\""},
    {"a larger --budget samples longer", "a larger \"Budget (runs of each fit)\" samples longer"},
};

struct Pattern {
    std::regex from;
    const char* to;
};

// Options with a value: the value stays beside the control's name.
const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> p{
        // The window's own label already stands before a setting's sentence.
        {std::regex(R"(^Climate columns: --climate-columns ("[^"]*"))"), "Climate columns $1"},
        {std::regex(R"(--climate-columns ("[^"]*"|\S+))"), "\"Climate columns of a CSV file\" $1"},
        {std::regex(R"(--climate-columns)"), "the \"Climate columns of a CSV file\" field"},
        {std::regex(R"(\(--latitude (-?[0-9.]+)\))"), "(type $1 in \"Latitude (**.**)\")"},
        {std::regex(R"(with --latitude)"), "in the \"Latitude (**.**)\" field"},
        {std::regex(R"(--latitude)"), "the \"Latitude (**.**)\" field"},
        {std::regex(R"(\(--end-year (-?\d+)\))"), "(\"Year of Ending of Calculation\" $1)"},
        {std::regex(R"(--end-year)"), "\"Year of Ending of Calculation\""},
        // The windows start with the record's first whole year; another
        // first year is the headless command's.
        {std::regex(R"(an earlier --first-year)"), "an earlier first year (arbolab-cli run --first-year)"},
        {std::regex(R"(--first-year (-?\d+))"), "a first year of $1 (arbolab-cli run --first-year $1)"},
        {std::regex(R"(\(--min-depth (\d+)\))"), "(arbolab-cli import-chronology --min-depth $1, then its chronology file)"},
    };
    return p;
}

}  // namespace

std::string windowWords(std::string text) {
    if (text.find("--") == std::string::npos) return text;
    for (const auto& [from, to] : PHRASES) {
        const std::string f(from), t(to);
        for (std::size_t at = text.find(f); at != std::string::npos; at = text.find(f, at + t.size())) text.replace(at, f.size(), t);
    }
    for (const Pattern& p : patterns()) text = std::regex_replace(text, p.from, p.to);
    return text;
}

}  // namespace arbolab

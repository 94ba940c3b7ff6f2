#include "io/result_tables.hpp"

#include <algorithm>

#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A number as the run wrote it, with either decimal separator.
double number(std::string_view token, const char* file, int line) {
    std::string text(token);
    std::replace(text.begin(), text.end(), ',', '.');
    const std::optional<double> v = parseRealToken(text);
    if (!v) throw InputError(std::string("The ") + file + ", line " + std::to_string(line) + ": \"" + text + "\" is not a number");
    return *v;
}

}  // namespace

std::string yearlyTableText(const YearlyTable& table) {
    std::string out;
    out.reserve(160 + table.rows.size() * 100);
    out += "              Calculation from " + std::to_string(table.firstYear) + " to " +
           std::to_string(table.lastYear) + "\r\n";
    out += "  year  model    crn     NMOD    NCRN    Tmin  \t BG1     EG1    BG2   EG2   Tem1   "
           "Tem2      Gr\r\n";
    for (const YearRow& r : table.rows) {
        appendInt(out, r.year, 6);
        appendFixed(out, r.model, 8, 4);
        appendFixed(out, r.crn, 8, 4);
        appendFixed(out, r.nmod, 8, 4);
        appendFixed(out, r.ncrn, 8, 4);
        appendInt(out, r.dayTmin, 6);
        appendInt(out, r.begin, 8);
        appendInt(out, r.end, 8);
        appendInt(out, r.begin2, 6);
        appendInt(out, r.end2, 6);
        appendFixed(out, r.temTmin, 8, 2);
        appendFixed(out, r.temTbeg, 8, 2);
        appendFixed(out, r.rate, 8, 2);
        out += "\r\n";
    }
    return out;
}

RunResults readRunResults(std::string_view table, std::string_view protocol) {
    RunResults out;
    LineReader lines(table);
    while (const std::optional<std::string_view> l = lines.next()) {
        if (lines.number() <= 2) continue;  // the title and the column names
        const std::vector<std::string_view> t = tokens(*l);
        if (t.empty()) continue;
        if (t.size() != 13) throw InputError("The result table, line " + std::to_string(lines.number()) + ": 13 columns expected");
        const int n = lines.number();
        const auto value = [&](std::size_t k) { return number(t[k], "result table", n); };
        const auto whole = [&](std::size_t k) { return static_cast<int>(value(k)); };
        out.years.push_back({whole(0), value(1), value(2), value(3), value(4), whole(5), whole(6), whole(7), whole(8),
                             whole(9), value(10), value(11), value(12)});
    }
    LineReader days(protocol);
    while (const std::optional<std::string_view> l = days.next()) {
        if (days.number() == 1) continue;  // the column names
        const std::vector<std::string_view> t = tokens(*l);
        if (t.empty()) continue;
        if (t.size() != 15) throw InputError("The daily protocol, line " + std::to_string(days.number()) + ": 15 columns expected");
        const int n = days.number();
        const int year = static_cast<int>(number(t[0], "daily protocol", n));
        if (out.days.empty() || out.days.back().year != year) out.days.push_back({year, {}, {}});
        out.days.back().water.push_back(number(t[9], "daily protocol", n));
        out.days.back().temperature.push_back(number(t[10], "daily protocol", n));
    }
    if (out.years.size() < 2 || out.days.empty()) throw InputError("The result files hold fewer than two years: nothing to draw");
    return out;
}

}  // namespace arbolab

#include "io/result_tables.hpp"

#include <array>
#include <optional>

#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

// The columns as a run writes them: decimals, or -1 for a whole number,
// and the width of its field.
struct Column {
    int decimals, width;
};
constexpr Column TABLE_COLUMNS[] = {{-1, 6}, {4, 8},  {4, 8},  {4, 8},  {4, 8}, {-1, 6}, {-1, 8},
                                    {-1, 8}, {-1, 6}, {-1, 6}, {2, 8},  {2, 8}, {2, 8}};
constexpr Column PROTOCOL_COLUMNS[] = {{-1, 4}, {-1, 4}, {2, 8}, {2, 8}, {3, 8}, {2, 8}, {2, 6}, {2, 8},
                                       {4, 8},  {4, 8},  {2, 8}, {2, 6}, {2, 8}, {2, 8}, {0, 10}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The numbers of a line of fixed-point fields, each with its known decimals.
// A field ends after its last decimal, so fields that ran together come
// apart as well: earlier versions wrote a value wider than its field with
// no blank before it ("0.001126.60" is 0.00 and 1126.60). A whole number
// (a year, a day) always fits its field, so one that runs into a decimal
// ends where its field ends. Either decimal separator. Nullopt when the
// line does not hold exactly these fields.
template <std::size_t N>
std::optional<std::array<double, N>> fixedColumns(std::string_view line, const Column (&columns)[N]) {
    std::array<double, N> out{};
    std::size_t i = 0;
    const auto blank = [&] { return i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'); };
    for (std::size_t k = 0; k < N; ++k) {
        const std::size_t fieldStart = i;
        while (blank()) ++i;
        std::string text;
        if (i < line.size() && (line[i] == '-' || line[i] == '+')) text += line[i++];
        const std::size_t digitsFrom = i;
        while (i < line.size() && isDigit(line[i])) text += line[i++];
        if (i == digitsFrom) return std::nullopt;
        const int decimals = columns[k].decimals;
        if (decimals < 0 && i < line.size() && (line[i] == '.' || line[i] == ',')) {
            const std::size_t fieldEnd = fieldStart + static_cast<std::size_t>(columns[k].width);
            if (fieldEnd <= digitsFrom || fieldEnd >= i) return std::nullopt;
            text.resize(text.size() - (i - fieldEnd));
            i = fieldEnd;
        }
        if (decimals > 0) {
            if (i >= line.size() || (line[i] != '.' && line[i] != ',')) return std::nullopt;
            text += '.';
            ++i;
            for (int d = 0; d < decimals; ++d, ++i) {
                if (i >= line.size() || !isDigit(line[i])) return std::nullopt;
                text += line[i];
            }
        }
        const std::optional<double> v = parseRealToken(text);
        if (!v) return std::nullopt;
        out[k] = *v;
    }
    while (blank()) ++i;
    if (i != line.size()) return std::nullopt;
    return out;
}

bool blankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

std::string yearlyTableText(const YearlyTable& table) {
    std::string out;
    out.reserve(160 + table.rows.size() * 100);
    out += "              Calculation from " + std::to_string(table.firstYear) + " to " +
           std::to_string(table.lastYear) + "\r\n";
    // The column names as the table has always had them, the tab after Tmin
    // included: it throws the names after it out of line with their columns,
    // but stored tables and the scripts that read them have these bytes.
    out += "  year  model    crn     NMOD    NCRN    Tmin  \t BG1     EG1    BG2   EG2   Tem1   "
           "Tem2      Gr\r\n";
    // A value that fills its field, or is wider, gets a blank before it, so
    // the columns never run together; values that leave room keep the fixed
    // positions.
    const auto separated = [&out](std::size_t at) {
        if (out[at] != ' ') out.insert(at, 1, ' ');
    };
    const auto real = [&](double v, int width, int decimals) {
        const std::size_t at = out.size();
        appendFixed(out, v, width, decimals);
        separated(at);
    };
    const auto whole = [&](long long v, int width) {
        const std::size_t at = out.size();
        appendInt(out, v, width);
        separated(at);
    };
    for (const YearRow& r : table.rows) {
        appendInt(out, r.year, 6);
        real(r.model, 8, 4);
        real(r.crn, 8, 4);
        real(r.nmod, 8, 4);
        real(r.ncrn, 8, 4);
        whole(r.dayTmin, 6);
        whole(r.begin, 8);
        whole(r.end, 8);
        whole(r.begin2, 6);
        whole(r.end2, 6);
        real(r.temTmin, 8, 2);
        real(r.temTbeg, 8, 2);
        real(r.rate, 8, 2);
        out += "\r\n";
    }
    return out;
}

RunResults readRunResults(std::string_view table, std::string_view protocol) {
    RunResults out;
    LineReader lines(table);
    while (const std::optional<std::string_view> l = lines.next()) {
        if (lines.number() <= 2 || blankLine(*l)) continue;  // the title and the column names
        const auto c = fixedColumns(*l, TABLE_COLUMNS);
        if (!c) throw InputError("The result table, line " + std::to_string(lines.number()) + ": 13 columns expected");
        const auto whole = [&](std::size_t k) { return static_cast<int>((*c)[k]); };
        out.years.push_back({whole(0), (*c)[1], (*c)[2], (*c)[3], (*c)[4], whole(5), whole(6), whole(7), whole(8),
                             whole(9), (*c)[10], (*c)[11], (*c)[12]});
    }
    LineReader days(protocol);
    while (const std::optional<std::string_view> l = days.next()) {
        if (days.number() == 1 || blankLine(*l)) continue;  // the column names
        const auto c = fixedColumns(*l, PROTOCOL_COLUMNS);
        if (!c) throw InputError("The daily protocol, line " + std::to_string(days.number()) + ": 15 columns expected");
        const int year = static_cast<int>((*c)[0]);
        if (out.days.empty() || out.days.back().year != year) out.days.push_back({year, {}, {}, {}});
        out.days.back().water.push_back((*c)[9]);
        out.days.back().moisture.push_back((*c)[4]);
        out.days.back().temperature.push_back((*c)[10]);
    }
    if (out.years.size() < 2 || out.days.empty()) throw InputError("The result files hold fewer than two years: nothing to draw");
    return out;
}

}  // namespace arbolab

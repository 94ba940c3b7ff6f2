#include "io/chronology_file.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "platform/text_cursor.hpp"

namespace arbolab {

namespace {
constexpr double MAX_INDEX = 1e9;
}

int parseChronology(std::string_view content, const std::string& NAMEFILE, int BEGYEAR,
                    int ENDYEAR, INTEGER100& YEAR, REAL100& GR_RESULT) {
    struct Entry {
        int year;
        double value;
        std::size_t at;  // where its year ends in the text, for messages
    };
    std::vector<Entry> entries;
    entries.reserve(content.size() / 8 + 1);
    TextCursor cursor(content);
    // A year given twice has two values, and which one is meant cannot be
    // told. Years rise in almost every file: only a year not above all
    // before it is looked for among them.
    int highest = INT_MIN;
    const auto lineAt = [&](std::size_t at) {
        int line = 1;
        for (std::size_t k = 0; k < at && k < content.size(); ++k)
            if (content[k] == '\n' || (content[k] == '\r' && (k + 1 >= content.size() || content[k + 1] != '\n'))) ++line;
        return line;
    };
    // Blanks and empty lines after the last entry are not one more entry.
    while (!cursor.onlyBlankLeft()) {
        std::optional<std::int32_t> y = cursor.nextInt(NAMEFILE);
        const std::size_t at = cursor.position();
        std::optional<double> v = cursor.nextReal(NAMEFILE);
        if (!y || !v)
            throw ConversionError("The chronology file \"" + NAMEFILE + "\" ends inside an entry");
        cursor.skipLine();
        if (*y <= highest)
            for (const Entry& e : entries)
                if (e.year == *y)
                    throw InputError("The chronology file \"" + NAMEFILE + "\" gives the year " + std::to_string(*y) +
                                     " twice, on lines " + std::to_string(lineAt(e.at)) + " and " +
                                     std::to_string(lineAt(at)) + ": which value is meant cannot be told");
        // Far beyond any index (or ring width in thousandths of a millimetre):
        // the run's means and deviations of such values overflow.
        if (!(std::fabs(*v) <= MAX_INDEX))
            throw InputError("The chronology file \"" + NAMEFILE + "\", line " + std::to_string(lineAt(at)) + ": the index " +
                             shortestRoundTrip(*v) + " of " + std::to_string(*y) +
                             " is beyond \u00b11e9, which no chronology holds");
        highest = std::max(highest, *y);
        entries.push_back({*y, *v, at});
    }

    const int count = static_cast<int>(entries.size());
    for (int k = 1; k <= count && k <= 100; ++k) {
        YEAR[k] = entries[static_cast<std::size_t>(k - 1)].year;
        GR_RESULT[k] = entries[static_cast<std::size_t>(k - 1)].value;
    }

    int start = -1;
    for (int j = 0; j < count; ++j)
        if (entries[static_cast<std::size_t>(j)].year == BEGYEAR) start = j;
    if (start < 0)
        throw InputError("The start year " + std::to_string(BEGYEAR) +
                         " is not in the chronology file \"" + NAMEFILE + "\"");
    int end = -1;
    for (int j = start; j < count; ++j)
        if (entries[static_cast<std::size_t>(j)].year == ENDYEAR) end = j;
    if (end < 0)
        throw InputError("The end year " + std::to_string(ENDYEAR) +
                         " is not in the chronology file \"" + NAMEFILE + "\" at or after " +
                         std::to_string(BEGYEAR));
    const int n = end - start + 1;
    for (int p = 1; p <= n && p <= 100; ++p) {
        YEAR[p] = entries[static_cast<std::size_t>(start + p - 1)].year;
        GR_RESULT[p] = entries[static_cast<std::size_t>(start + p - 1)].value;
    }
    return n;
}

int READING(const std::string& NAMEFILE, int BEGYEAR, int ENDYEAR, INTEGER100& YEAR,
            REAL100& GR_RESULT) {
    std::string content = readTextFile(NAMEFILE, CHRONOLOGY_TEXT);
    return parseChronology(content, NAMEFILE, BEGYEAR, ENDYEAR, YEAR, GR_RESULT);
}

}  // namespace arbolab

#include "io/chronology_file.hpp"

#include <vector>

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/text_cursor.hpp"

namespace arbolab {

int parseChronology(std::string_view content, const std::string& NAMEFILE, int BEGYEAR,
                    int ENDYEAR, INTEGER100& YEAR, REAL100& GR_RESULT) {
    struct Entry {
        int year;
        double value;
    };
    std::vector<Entry> entries;
    entries.reserve(content.size() / 8 + 1);
    TextCursor cursor(content);
    // Blanks and empty lines after the last entry are not one more entry.
    while (!cursor.onlyBlankLeft()) {
        std::optional<std::int32_t> y = cursor.nextInt(NAMEFILE);
        std::optional<double> v = cursor.nextReal(NAMEFILE);
        if (!y || !v)
            throw ConversionError("The chronology file \"" + NAMEFILE + "\" ends inside an entry");
        cursor.skipLine();
        entries.push_back({*y, *v});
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

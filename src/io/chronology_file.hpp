#pragma once
// The observed chronology: "year value" per line.
#include <string>
#include <string_view>

#include "platform/array1.hpp"

namespace arbolab {

// Reads every entry, stores the first 100 in file order, then overwrites
// positions 1..n with the entries from the last line of BEGYEAR through the
// last following line of ENDYEAR. Returns n. Throws InputError naming the
// year and file when BEGYEAR is missing or ENDYEAR does not follow it;
// ConversionError or InputOutputError for an unreadable file.
int READING(const std::string& NAMEFILE, int BEGYEAR, int ENDYEAR, INTEGER100& YEAR,
            REAL100& GR_RESULT);
int parseChronology(std::string_view content, const std::string& NAMEFILE, int BEGYEAR,
                    int ENDYEAR, INTEGER100& YEAR, REAL100& GR_RESULT);

}  // namespace arbolab

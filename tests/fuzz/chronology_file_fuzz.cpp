// The chronology reader over any bytes; the first line of the input picks the
// year range so the selection is fuzzed too.
#include "fuzz_input.hpp"
#include "io/chronology_file.hpp"
#include "platform/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace arbolab;
    const std::string_view text = fuzz::asText(data, size);
    const int begin = size > 0 ? 1900 + data[0] % 128 : 1950;
    const int end = begin + (size > 1 ? data[1] % 120 : 10);
    INTEGER100 YEAR;
    REAL100 GR;
    try {
        // n counts the lines from the start year's to the end year's and may
        // pass 100 when years repeat; only the first 100 are kept.
        const int n = parseChronology(text, "fuzz.crn", begin, end, YEAR, GR);
        if (n < 1 || YEAR[1] != begin || (n <= 100 && YEAR[n] != end)) __builtin_trap();
    } catch (const ArbolabError&) {
    }
    return 0;
}

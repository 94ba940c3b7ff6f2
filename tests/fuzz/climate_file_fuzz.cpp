// The climate reader over any bytes, in a leap year and a common year, and
// the day columns read token by token.
#include <cstring>
#include <string>

#include "fuzz_input.hpp"
#include "io/climate_file.hpp"
#include "platform/errors.hpp"
#include "platform/run_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace arbolab;
    const std::string_view text = fuzz::asText(data, size);
    ARRAY30 P;
    P[26] = 1;
    P[28] = 1;
    for (const char* name : {"site1952.cli", "site1953.cli"}) {
        RunState st;
        ARRAY366 TEM, PRE;
        int M = 0, NU = 0;
        try {
            parseClimate(text, name, P, TEM, PRE, M, NU, st.LEAP_YEAR);
            if (M < 1 || M > 366 || NU < 0 || NU + M > 366) __builtin_trap();
        } catch (const ArbolabError&) {
        }
    }
    ARRAY366 PREC, TEMP;
    try {
        readDayColumns(text, "site1952.cli", 366, PREC, TEMP);
    } catch (const ArbolabError&) {
    }
    return 0;
}

// The climate reader over any bytes, in a leap year and a common year; and
// its direct line paths against the token reader, value for value.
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
    auto outcome = [&](bool direct, ARRAY366& PREC, ARRAY366& TEMP) {
        try {
            readDayColumns(text, "site1952.cli", 366, PREC, TEMP, direct);
        } catch (const ArbolabError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    ARRAY366 p1, t1, p2, t2;
    if (outcome(true, p1, t1) != outcome(false, p2, t2) || std::memcmp(&p1, &p2, sizeof p1) != 0 ||
        std::memcmp(&t1, &t2, sizeof t1) != 0)
        __builtin_trap();
    return 0;
}

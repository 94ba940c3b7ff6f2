// The parameter-file reader and SAVE RESULT's composition over any bytes.
#include "fuzz_input.hpp"
#include "io/parameter_file.hpp"
#include "platform/errors.hpp"
#include "platform/run_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace arbolab;
    const std::string_view text = fuzz::asText(data, size);
    try {
        (void)parseParameterFile(text, "fuzz.par");
    } catch (const ArbolabError&) {
    }
    RunState st;
    try {
        (void)composeSavedParameters(st, text, "fuzz.par");
    } catch (const ArbolabError&) {
    }
    return 0;
}

#pragma once
// The 21 tunable parameters: where each lives in the parameter set and which
// run-state variables hold its tuned value, mark and previous value.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/text_checks.hpp"
#include "platform/run_state.hpp"

namespace arbolab {

struct Tunable {
    std::string_view key;  // "P1" … "P31", "PC1"
    bool inPC;             // entry of PC rather than P
    int index;             // index in P or PC
    double RunState::*value;
    bool RunState::*mark;
    double RunState::*previous;
};

inline constexpr std::array<Tunable, 21> TUNABLES{{
    {"P1", false, 1, &RunState::P1_TB, &RunState::P1_TB_L, &RunState::P1_TB_PREV},
    {"P2", false, 2, &RunState::P2_TB, &RunState::P2_TB_L, &RunState::P2_TB_PREV},
    {"P3", false, 3, &RunState::P3_TB, &RunState::P3_TB_L, &RunState::P3_TB_PREV},
    {"P4", false, 4, &RunState::P4_TB, &RunState::P4_TB_L, &RunState::P4_TB_PREV},
    {"P5", false, 5, &RunState::P5_TB, &RunState::P5_TB_L, &RunState::P5_TB_PREV},
    {"P7", false, 7, &RunState::P7_TB, &RunState::P7_TB_L, &RunState::P7_TB_PREV},
    {"P8", false, 8, &RunState::P8_TB, &RunState::P8_TB_L, &RunState::P8_TB_PREV},
    {"P9", false, 9, &RunState::P9_TB, &RunState::P9_TB_L, &RunState::P9_TB_PREV},
    {"P10", false, 10, &RunState::P10_TB, &RunState::P10_TB_L, &RunState::P10_TB_PREV},
    {"P11", false, 11, &RunState::P11_TB, &RunState::P11_TB_L, &RunState::P11_TB_PREV},
    {"P13", false, 13, &RunState::P13_TB, &RunState::P13_TB_L, &RunState::P13_TB_PREV},
    {"P14", false, 14, &RunState::P14_TB, &RunState::P14_TB_L, &RunState::P14_TB_PREV},
    {"P15", false, 15, &RunState::P15_TB, &RunState::P15_TB_L, &RunState::P15_TB_PREV},
    {"P16", false, 16, &RunState::P16_TB, &RunState::P16_TB_L, &RunState::P16_TB_PREV},
    {"P17", false, 17, &RunState::P17_TB, &RunState::P17_TB_L, &RunState::P17_TB_PREV},
    {"P18", false, 18, &RunState::P18_TB, &RunState::P18_TB_L, &RunState::P18_TB_PREV},
    {"P19", false, 19, &RunState::P19_TB, &RunState::P19_TB_L, &RunState::P19_TB_PREV},
    {"P21", false, 21, &RunState::P21_TB, &RunState::P21_TB_L, &RunState::P21_TB_PREV},
    {"P22", false, 22, &RunState::P22_TB, &RunState::P22_TB_L, &RunState::P22_TB_PREV},
    {"PC1", true, 1, &RunState::PC1_TB, &RunState::PC1_TB_L, &RunState::PC1_TB_PREV},
    {"P31", false, 31, &RunState::P31_TB, &RunState::SOLARMOD_TB_L, &RunState::P31_TB_PREV},
}};

// "P1 P2 ... PC1 P31": the keys, for help and error texts.
inline std::string tunableKeys() {
    std::string keys;
    for (const Tunable& t : TUNABLES) keys += (keys.empty() ? "" : " ") + std::string(t.key);
    return keys;
}

// The entry with this key, or nullptr.
inline const Tunable* findTunable(std::string_view key) {
    for (const Tunable& t : TUNABLES)
        if (t.key == key) return &t;
    return nullptr;
}

// Sets tuned values and their marks, as moving the trackbars does.
// InputError for a key that is not one of the 21.
inline void applyTunedValues(RunState& st, const std::vector<std::pair<std::string, double>>& tuned) {
    for (const auto& [key, value] : tuned) {
        const Tunable* t = findTunable(key);
        if (!t) throw InputError("Unknown parameter key " + quotedValue(key));
        st.*t->value = value;
        st.*t->mark = true;
    }
}

}  // namespace arbolab

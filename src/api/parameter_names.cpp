/*
 * Turns a parameter set into pairs of name and value, and such pairs back into a set. Both
 * directions walk the same table of blocks, so they agree on names, order and lengths. On the way
 * back the pairs go into a map, each known name is taken out as its value is stored, and whatever
 * stays in the map is unknown.
 */
#include "api/parameter_names.hpp"

#include <cmath>
#include <map>

#include "platform/errors.hpp"

namespace arbolab::api {
namespace {

// Each block of the set: its name's letters, its length and where a value goes.
struct Block {
    const char* prefix;
    int size;
    double (*get)(const ParameterSet&, int);
    void (*set)(ParameterSet&, int, double);
    // The value must be a whole number, because the block's setter casts it to int.
    bool whole;
};

// Elements are numbered from 1 to the block's size, and element 0 is neither read nor written
// here. The message for unknown names in parameterSetOf repeats these ranges, so a changed size
// must be changed there too.
constexpr Block BLOCKS[] = {
    {"P", 31, [](const ParameterSet& s, int i) { return s.P[i]; }, [](ParameterSet& s, int i, double v) { s.P[i] = v; }, false},
    {"K", 20, [](const ParameterSet& s, int i) { return double(s.K[i]); }, [](ParameterSet& s, int i, double v) { s.K[i] = int(v); }, true},
    {"KC", 10, [](const ParameterSet& s, int i) { return s.KC[i]; }, [](ParameterSet& s, int i, double v) { s.KC[i] = v; }, false},
    {"PC", 20, [](const ParameterSet& s, int i) { return s.PC[i]; }, [](ParameterSet& s, int i, double v) { s.PC[i] = v; }, false},
    {"PS", 10, [](const ParameterSet& s, int i) { return s.PS[i]; }, [](ParameterSet& s, int i, double v) { s.PS[i] = v; }, false},
    {"KS", 10, [](const ParameterSet& s, int i) { return double(s.KS[i]); }, [](ParameterSet& s, int i, double v) { s.KS[i] = int(v); }, true},
};

// Shows at most ten names: twelve give the first ten and then "and 2 more".
std::string list(const std::vector<std::string>& names) {
    std::string s;
    for (std::size_t i = 0; i < names.size() && i < 10; ++i) s += (i ? ", " : "") + names[i];
    if (names.size() > 10) s += " and " + std::to_string(names.size() - 10) + " more";
    return s;
}

}  // namespace

NamedValues namedValuesOf(const ParameterSet& set) {
    NamedValues out;
    for (const Block& b : BLOCKS)
        for (int i = 1; i <= b.size; ++i) out.emplace_back(b.prefix + std::to_string(i), b.get(set, i));
    return out;
}

ParameterSet parameterSetOf(const NamedValues& values) {
    std::map<std::string, double> given;
    // emplace does not replace an existing entry, so its false result reveals a repeated name.
    for (const auto& [name, value] : values)
        if (!given.emplace(name, value).second) throw InputError("The parameter " + name + " is given twice");
    ParameterSet set;
    std::vector<std::string> missing;
    for (const Block& b : BLOCKS)
        for (int i = 1; i <= b.size; ++i) {
            const std::string name = b.prefix + std::to_string(i);
            const auto it = given.find(name);
            if (it == given.end()) {
                // Collected rather than thrown at once, so one message can name all that is
                // lacking.
                missing.push_back(name);
                continue;
            }
            const double v = it->second;
            // For whole numbers 3.0 passes and 2.5 does not, and the limit of 1e9 keeps the cast
            // to a 32-bit int in range.
            if (!std::isfinite(v) || (b.whole && (v != std::trunc(v) || std::fabs(v) > 1e9)))
                throw InputError("The parameter " + name + " must be a " + (b.whole ? "whole number" : "finite number"));
            b.set(set, i, v);
            given.erase(it);
        }
    // Checked before the missing names: a misspelt name leaves one unknown and one missing, and
    // the unknown one shows the caller what was mistyped.
    if (!given.empty()) {
        std::vector<std::string> unknown;
        for (const auto& entry : given) unknown.push_back(entry.first);
        throw InputError("Unknown parameter names: " + list(unknown) + "; the names are P1-P31, K1-K20, KC1-KC10, PC1-PC20, PS1-PS10 and KS1-KS10");
    }
    if (!missing.empty())
        throw InputError("The parameters lack " + list(missing) + ": a set needs every value, as reading a parameter file gives them");
    return set;
}

}  // namespace arbolab::api

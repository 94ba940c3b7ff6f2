#pragma once
// A parameter set by name, as a data frame or a named list holds it: P1..P31,
// K1..K20, KC1..KC10, PC1..PC20, PS1..PS10, KS1..KS10.
#include "api/arbolab.hpp"
#include "io/parameter_file.hpp"

namespace arbolab::api {

NamedValues namedValuesOf(const ParameterSet& set);

// Every value named once, the switches whole numbers; InputError naming
// what is missing, unknown or repeated.
ParameterSet parameterSetOf(const NamedValues& values);

}  // namespace arbolab::api

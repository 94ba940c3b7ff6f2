#pragma once
// The global search of a calibration: one of pagmo's optimisers over whole
// trackbar positions, one population evolved generation by generation.
#include <cstdint>
#include <string_view>
#include <vector>

#include "calibrate/fitting.hpp"

namespace arbolab {

// The optimisers `--algorithm` names; gaco is the default.
inline constexpr std::string_view ALGORITHMS = "gaco, ihs, sga or de";
bool isAlgorithm(std::string_view name) noexcept;

// pagmo's extended ant colony (gaco; Schlüter, Egea & Banga 2009) over the
// `moving` bars, one population evaluated generation by generation in
// batches, `start` among its first members. Returns the best it measured.
Scored globalSearch(Fitting& fit, const Scored& start, const std::vector<std::size_t>& moving, long budget, std::uint64_t seed,
                    std::string_view algorithm = "gaco");

}  // namespace arbolab

#pragma once
// The noise of a pseudo-chronology, and the least that any estimate of a
// set's verification r must miss by under it.
#include <cstdint>
#include <vector>

#include "platform/split_mix64.hpp"

namespace arbolab {

// The deviation of noise that leaves the index x (1..n) a population r of
// `r` with x plus the noise: sd(x) sqrt(1/r^2 - 1), sd over every year.
double noiseDeviation(const std::vector<double>& x, double r);

// x plus AR(1) noise e_t = phi e_{t-1} + u_t, stationary, of deviation
// noiseDeviation(x, r). The noise is neither rescaled nor made uncorrelated
// with x afterwards: a sample of years scatters about r as real years do,
// and the noise of one half of the years says nothing of the other's but
// through the persistence at their boundary.
std::vector<double> pseudoChronology(const std::vector<double>& x, double r, double phi, SplitMix64& random);

// The least mean |estimate - verification r| of any estimate of the
// verification r of `reported` (an index, 1..n) with `chronology` (truth plus
// noise as pseudoChronology draws it), made from the other years, even one
// told the truth and the noise's law: the verification years' noise drawn
// anew `draws` times given the noise of the year beside them (the AR(1)
// noise is Markov, and reversed it is the same process), and the mean
// absolute deviation of the r about its median, which no estimate beats.
double verificationRFloor(const std::vector<double>& reported, const std::vector<double>& truth,
                          const std::vector<double>& chronology, const std::vector<char>& verification, double r,
                          double phi, std::uint64_t seed, int draws = 200);

}  // namespace arbolab

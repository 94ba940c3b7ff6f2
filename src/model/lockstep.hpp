#pragma once
// Several parameter sets run through the same climate day by day in
// lockstep. The daily step is one chain of dependent operations (one day's
// soil moisture is the next day's input); a single run leaves most of the
// processor waiting on it. Sets stepped side by side are independent, so
// their chains fill the pipeline. Each set sees the operations of GRRT50
// in the same order, so its yearly growth equals the plain run's to the
// last bit.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/array1.hpp"

namespace arbolab {

inline constexpr int LOCKSTEP_LANES = 8;

// What every set shares: the years' climate as GRRT50 takes it, and what
// depends on it alone, computed once. Built year by year in run order
// (years without climate are simply not added).
class LockstepClimate {
public:
    // Site-wide values no trackbar moves: the temperature shift P[6], the
    // first year's snowpack P[23], the snow-melt threshold P[25], the soil
    // thaw (K[1]) and snow (K[4]) switches.
    LockstepClimate(double P6, double P23, double P25, int K1, int K4);

    // A year as GROWTH hands it to GRRT50: its temperature (days M+1..366
    // as carried from the years before), precipitation, day count and solar
    // series.
    void addYear(const ARRAY366& TEM, const ARRAY366& PRE, int M, const ARRAY366& DL);

    int years() const noexcept { return static_cast<int>(days_.size()); }

private:
    friend class LockstepModel;
    std::uint64_t id_;  // which climate, as a model's caches know it: new with every year added
    static constexpr int STRIDE = 367;  // day arrays of a year, indexed 1..366
    double P6_, P23_, P25_;
    int K1_, K4_;
    std::vector<int> days_;                // M of each year
    std::vector<double> tem_, pre_, dl_;   // TEM + P6, PRE, DL
    std::vector<double> totalTemp_, laterMax_, windowSum_;
    std::vector<std::uint16_t> temIndex_;  // each day's temperature among distinct_
    std::vector<double> distinct_;
    std::unordered_map<std::uint64_t, std::uint16_t> indexOf_;
};

// Per set: how often its daily water balance was implausible, over all
// years, counted on the days of the growth season (from its start to its
// end, or to the year's last day without an end).
struct LockstepWater {
    int seasonDays = 0;
    int overdrawnDays = 0;  // transpiration above the soil's water plus the day's intake
    int floorDays = 0;      // soil moisture at its floor W1 all day
    double largestTranspiration = 0;
};

// One evaluator per thread: it keeps the transpiration factors of the
// values of C3 it met, and its working rows.
class LockstepModel {
public:
    explicit LockstepModel(const LockstepClimate& climate);

    // Runs `lanes` (1..LOCKSTEP_LANES) parameter sets P (after the run's
    // temperature ordering), each with its critical growth rate VCR (PC[1],
    // also a season-less year's growth). Writes the yearly growth of year i
    // (0-based among the years added) and set l to
    // growth[i * LOCKSTEP_LANES + l]; `water`, where given, gets `lanes` entries.
    // `seasons`, where given, gets the year's growth start (BEG_GR1) and end
    // (END_GR1) at seasons[2 * (i * LOCKSTEP_LANES + l)] and the entry after.
    void run(const ARRAY30* const* P, const double* VCR, int lanes, double* growth, LockstepWater* water = nullptr,
             int* seasons = nullptr);

    // The same with each set on a climate of its own (climates[l]): the
    // site's climate read again with another temperature offset or
    // precipitation factor, so of the same years and switches as this
    // model's (InputError otherwise). Each set's growth is what run() gives
    // it on its climate alone, to the last bit; a few percent slower than
    // run(), but sets of different climates fill the eight lanes together.
    void runEach(const LockstepClimate* const* climates, const ARRAY30* const* P, const double* VCR, int lanes, double* growth,
                 LockstepWater* water = nullptr);

private:
    template <bool EACH>
    void step(const LockstepClimate* const* climates, const ARRAY30* const* P, const double* VCR, int lanes, double* growth,
              LockstepWater* water, int* seasons);
    const std::vector<double>& transpirationFactors(const LockstepClimate& climate, double C3);
    const LockstepClimate& c_;
    struct Factors {
        std::uint64_t climate = 0;
        std::uint64_t C3 = 0;
        std::vector<double> values;
    };
    std::unordered_map<std::uint64_t, Factors> exps_;
    std::size_t expsHeld_ = 0;  // factors held in exps_
    std::vector<double> temperatureRate_, temperatureExp_, grow_, depth_;
    std::vector<double> laneTable_;  // runEach's: per set, rate and factor of each of its climate's temperatures
    std::vector<double> dayRows_;    // runEach's: a year's days of every set side by side
};

}  // namespace arbolab

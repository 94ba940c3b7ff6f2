#pragma once
// One year of the daily growth model: thawed depth, snowpack, soil water,
// the three daily growth rates, the growth season and its integral.
#include "platform/array1.hpp"

namespace arbolab {

struct RunState;
class DailyProtocol;

struct YearResult {
    double GR_MIDDLE = 0;      // integral growth of the season
    int BEG_GR1 = 0, END_GR1 = 0, BEG_GR2 = 0, END_GR2 = 0;
    double PINIM = 0;          // soil moisture of the last day
    double GROWTH_RATE = 0;    // growth rate on the first day of the season
    double TOTAL_PRECOUT = 0;  // precipitation from the season's end to day M
    int BEGDEP = 0, ENDDEP = 0;
    double TEMTMIN = 0;        // 10-day sum on DAYTMIN
    int DAYTMIN = 0;           // first day warmer than T1
    double TEMTBEG = 0;        // 10-day sum on the growth start
};

// Simulates days 1..M. Reads the caller's series and parameters without
// changing them; adds the daily rates to the run's GRW and GRT,
// stores the last snowpack into P_RES[23], reads PC1_TB, and writes the
// year's lines to the protocol (GRRT_CHECK = 0: a new protocol).
// Throws InputError for a root depth P[13] <= 0, InputOutputError when the
// protocol cannot be written.
void GRRT50(const ARRAY366& TEM, const ARRAY366& PRE, int NU, int M, const INTEGER20& K,
            const ARRAY30& P, const REAL20& PC, const ARRAY366& DL, DailyProtocol& RESULT_FILE,
            int YEAR, int GRRT_CHECK, double TOTAL_PRECIN, YearResult& out,
            RunState& state);

}  // namespace arbolab

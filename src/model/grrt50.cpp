#include "model/grrt50.hpp"

#include <cmath>
#include <string>

#include "model/daily_protocol.hpp"
#include "model/response.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/run_state.hpp"

namespace arbolab {
namespace {

// Thawed depth of the root zone for days 1..M.
void thawedDepth(const ARRAY366& TEM, int M, const INTEGER20& K, const ARRAY30& P, ARRAY366& DEP) {
    if (K[1] == 0) {
        for (int I = 1; I <= M; ++I) DEP[I] = P[13];
        return;
    }
    // Thawing starts after the first 11-day window whose temperature sum
    // reaches P[7]. Only windows within the 366 days are looked at; without
    // one the ground stays frozen all year. With P[7] <= 0 it thaws at once.
    int MM = 0;
    if (P[7] > 0) {
        MM = 366;
        for (int I0 = 1; I0 <= 356; ++I0) {
            double SUMTEMP = 0;
            for (int J = I0; J <= I0 + 10; ++J) SUMTEMP += TEM[J];
            if (SUMTEMP >= P[7]) {
                MM = I0 + 10;
                break;
            }
        }
    }
    int firstThawDay = MM < 1 ? 2 : MM + 1;
    for (int I = 1; I < firstThawDay && I <= M; ++I) DEP[I] = 0;
    for (int I = firstThawDay; I <= M; ++I) {
        double d = DEP[I - 1] + P[8] * TEM[I - 1] * std::exp(-P[9] * DEP[I - 1]);
        if (d <= 0) d = 0;
        if (d > P[13]) d = P[13];
        DEP[I] = d;
    }
}

}  // namespace

void GRRT50(const ARRAY366& TEM_IN, const ARRAY366& PRE_IN, int NU, int M, const INTEGER20& K,
            const ARRAY30& P, const REAL20& PC, const ARRAY366& DL_IN, DailyProtocol& RESULT_FILE,
            int YEAR, int GRRT_CHECK, double TOTAL_PRECIN, YearResult& out,
            RunState& state) {
    if (!(P[13] > 0))
        throw InputError("The root depth must be positive (P[13] = " +
                         formatGeneral15(P[13], '.') + ")");

    // The series the protocol prints are computed into its storage, which
    // is reused from year to year: every day read below is set first. The
    // simulation shifts, moves and scales its own copies of the inputs.
    ProtocolSeries& series = RESULT_FILE.series();
    ARRAY366& TEM = series.TEM;
    ARRAY366& PRE = series.PRE;
    ARRAY366& DL = series.DL;
    TEM = TEM_IN;
    PRE = PRE_IN;
    DL = DL_IN;
    ARRAY366& DEP = series.DEP;
    ARRAY366& TOTAL_TEMP = series.TOTAL_TEMP;
    ARRAY366& GRTEMP = series.GRTEMP;
    ARRAY366& MOISTURE = series.MOISTURE;
    ARRAY366& SM_DOUBLE = series.SM_DOUBLE;
    ARRAY366& GR_DOUBLE = series.GR_DOUBLE;
    ARRAY366& TR = series.TR;
    ARRAY366& K6 = series.K6;
    ARRAY366& CUMULITIVE_RATE = series.CUMULITIVE_RATE;
    ARRAY366 SNOW, XM, SMOIST, LATER_MAX_TEMP;

    // Phase A: set-up.
    out = YearResult{};
    for (int I = 1; I <= 366; ++I) TEM[I] = TEM[I] + P[6];
    thawedDepth(TEM, M, K, P, DEP);
    const double VCR = PC[1];

    for (int I = 1; I <= 9 && I <= M; ++I) TOTAL_TEMP[I] = 0;
    for (int I = 10; I <= M; ++I) {
        double s = 0;
        for (int J = I - 9; J <= I; ++J) s += TEM[J];
        TOTAL_TEMP[I] = s;
    }
    for (int I = 1; I <= M; ++I)
        if (TEM[I] > P[1]) {
            out.DAYTMIN = I;
            out.TEMTMIN = TOTAL_TEMP[I];
            break;
        }
    for (int I = 1; I <= M; ++I)
        if (TOTAL_TEMP[I] > P[22] && TEM[I] > P[1]) {
            out.BEGDEP = I;
            break;
        }
    const int BEGDEP = out.BEGDEP;
    out.BEG_GR1 = BEGDEP;
    out.TEMTBEG = BEGDEP > 0 ? TOTAL_TEMP[BEGDEP] : 0;  // no growth start: 0

    // Pre-season precipitation lands on the day before the growth start.
    double TOTAL_PREC = TOTAL_PRECIN;
    for (int I = 1; I <= BEGDEP - 1; ++I) TOTAL_PREC += PRE[I];
    if (BEGDEP >= 2) PRE[BEGDEP - 1] = 0.6 * TOTAL_PREC;

    for (int I = 1; I <= M; ++I) GRTEMP[I] = TFUNC_PRO(TEM[I], P[1], P[2], P[3], P[4]);
    MOISTURE[1] = P[10];
    SNOW[1] = P[23];
    for (int I = 2; I <= M; ++I) SNOW[I] = 0;

    // Largest 10-day sum from each day to day M: a season-end candidate is
    // withdrawn when any later sum reaches Tbeg, which this answers at once.
    if (M >= 1) {
        LATER_MAX_TEMP[M] = TOTAL_TEMP[M];
        for (int J = M - 1; J >= 1; --J) LATER_MAX_TEMP[J] = MAX(TOTAL_TEMP[J], LATER_MAX_TEMP[J + 1]);
    }

    // The temperature factor of transpiration, ahead of the daily step: it
    // does not depend on the day before, so it stays off the chain from one
    // day's moisture to the next.
    for (int I = 1; I <= M; ++I) TR[I] = std::exp(P[15] * TEM[I]);

    // Phase B: the daily step.
    int ENDDEP = 0;
    for (int I = 1; I <= M - 1; ++I) {
        double TRW = TFUNC_PRO(MOISTURE[I], P[17], P[18], P[19], P[5]);
        double TRD = K[1] == 1 ? DEP[I] / P[13] : 1;
        SM_DOUBLE[I] = TRD * TRW;
        DL[I] = P[31] * DL[I];
        GR_DOUBLE[I] = MIN1(GRTEMP[I], SM_DOUBLE[I]) * DL[I];

        if (ENDDEP == 0 && I > BEGDEP + 14 && GR_DOUBLE[I] < VCR && GR_DOUBLE[I - 1] < VCR) {
            ENDDEP = I - 1;
            out.END_GR1 = I - 1;
            if (LATER_MAX_TEMP[I] >= P[22]) ENDDEP = 0;  // withdrawn; END_GR1 keeps it
        }

        TR[I] = P[14] * GR_DOUBLE[I] * TR[I];

        double XMELT = 0;
        if (K[4] != 0) {
            double PRSNOW = 0;
            if (TEM[I] <= P[25]) {
                PRSNOW = PRE[I];
                XMELT = 0;
            } else {
                PRSNOW = 0;
                XMELT = TEM[I] - P[25];
            }
            SNOW[I + 1] = SNOW[I] - XMELT + PRSNOW;
            if (SNOW[I + 1] <= 0) {
                SNOW[I + 1] = 0;
                XMELT = PRSNOW + SNOW[I];  // no more melts than there was
            }
        }
        K6[I] = MIN1(P[16] * PRE[I], P[11]);
        XM[I] = MIN1(XMELT, P[11]);

        double w = MOISTURE[I] * DEP[I] + K6[I] - TR[I] + XM[I] - MOISTURE[I] * DEP[I] * P[21];
        SMOIST[I] = w <= 0 ? 0 : w;

        if (K[1] == 1) {
            MOISTURE[I + 1] = (DEP[I + 1] > 0 && DEP[I] > 0) ? SMOIST[I] / DEP[I + 1] : MOISTURE[I];
        } else {
            MOISTURE[I + 1] = SMOIST[I] / DEP[I + 1];
        }
        if (I < BEGDEP - 1) MOISTURE[I + 1] = MOISTURE[I];
        if (ENDDEP != 0 && I > ENDDEP) MOISTURE[I + 1] = MOISTURE[I];
        if (MOISTURE[I + 1] >= P[5]) MOISTURE[I + 1] = P[5];
        if (MOISTURE[I + 1] <= P[17]) MOISTURE[I + 1] = P[17];
    }

    // Phase C: the last day, without snow, melt or water balance.
    if (M >= 1) {
        if ((M == 365 || M == 366)) SM_DOUBLE[M] = SM_DOUBLE[M - 1];
        else SM_DOUBLE[M] = TFUNC_PRO(MOISTURE[M], P[17], P[18], P[19], P[5]);
        K6[M] = MIN1(P[16] * PRE[M], P[11]);
        GR_DOUBLE[M] = MIN1(GRTEMP[M], SM_DOUBLE[M]) * DL[M];
        TR[M] = P[14] * GR_DOUBLE[M] * TR[M];
    }

    // Phase D: the year's results.
    out.PINIM = MOISTURE[M];
    state.P_RES[23] = SNOW[M];
    double running = 0;
    for (int I = 1; I <= M; ++I) {
        running += GR_DOUBLE[I];
        CUMULITIVE_RATE[I] = running;
    }

    RESULT_FILE.writeYear(GRRT_CHECK, YEAR, NU, M, P[22]);

    for (int I = 1; I <= M; ++I) {
        state.GRW[I] += SM_DOUBLE[I];
        state.GRT[I] += GRTEMP[I];
    }

    out.ENDDEP = out.END_GR1;
    // Without a season end the late precipitation counts from day 1.
    double precOut = 0;
    for (int I = out.ENDDEP > 0 ? out.ENDDEP : 1; I <= M; ++I) precOut += PRE[I];
    out.TOTAL_PRECOUT = precOut;

    double sum = 0;
    int I_INDEX = 0;
    for (int I = out.BEG_GR1 > 0 ? out.BEG_GR1 : 1; I <= out.END_GR1; ++I) {
        sum += GR_DOUBLE[I];
        ++I_INDEX;
    }
    out.GR_MIDDLE = I_INDEX > 0 ? sum : state.PC1_TB;
    out.GROWTH_RATE = out.BEG_GR1 > 0 ? GR_DOUBLE[out.BEG_GR1] : 0;
}

}  // namespace arbolab

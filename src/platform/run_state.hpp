#pragma once
// Everything the program knows between two actions of the user. One record,
// owned by the program and handed to every part by reference. A fresh record
// is all zero, empty and false.
#include <string>

#include "platform/array1.hpp"

namespace arbolab {

struct RunState {
    // Inputs of the last run, repeated by the live recalculation.
    std::string EDIT1TEXT;  // parameter file
    std::string EDIT2TEXT;  // climate file of the first year
    std::string EDIT5TEXT;  // observed chronology
    std::string EDIT7TEXT;  // latitude, as typed
    std::string EDIT8TEXT;  // last year, as typed

    // Switches of the last CALCULATION.
    int K1 = 0;          // 1: soil melting simulated
    int MEAN_RATES = 0;  // 1: normalise by the stored mean P[24]

    // Year range and counts.
    int BEGYEAR = 0;
    int ENDYEAR = 0;
    int JJ1 = 0;
    int NUM = 0;
    int LEAP_YEAR = 0;

    // Yearly series, entries 1..NUM.
    INTEGER100 YEARS_ARRAY;
    REAL100 GR_MIDDLE;
    REAL100 ANOTHER_GR_MIDDLE;
    REAL100 GR_INI;
    REAL100 GR_NORM;
    REAL100 INI_NORM;
    REAL100 KURS_OLD;
    REAL100 KURS_OLDER;

    // Daily rates limited by water and by temperature, averaged over the run.
    ARRAY366 GRW;
    ARRAY366 GRT;

    // Season bounds of the year just simulated.
    int BEG_GR1 = 0;
    int END_GR1 = 0;
    int BEG_GR2 = 0;
    int END_GR2 = 0;

    // Parameter copies of the last run, written by SAVE RESULT.
    ARRAY30 P_RES;
    REAL20 PC_RES;
    INTEGER20 K_RES;
    REAL10 KC_RES;
    REAL10 PS_RES;
    REAL10 KS_RES;
    std::string FILT;

    // Tuning state: tuned value, tuned mark, previous value.
    double P1_TB = 0, P2_TB = 0, P3_TB = 0, P4_TB = 0, P5_TB = 0, P7_TB = 0, P8_TB = 0,
           P9_TB = 0, P10_TB = 0, P11_TB = 0, P13_TB = 0, P14_TB = 0, P15_TB = 0, P16_TB = 0,
           P17_TB = 0, P18_TB = 0, P19_TB = 0, P21_TB = 0, P22_TB = 0, PC1_TB = 0, P31_TB = 0;
    bool P1_TB_L = false, P2_TB_L = false, P3_TB_L = false, P4_TB_L = false, P5_TB_L = false,
         P7_TB_L = false, P8_TB_L = false, P9_TB_L = false, P10_TB_L = false, P11_TB_L = false,
         P13_TB_L = false, P14_TB_L = false, P15_TB_L = false, P16_TB_L = false,
         P17_TB_L = false, P18_TB_L = false, P19_TB_L = false, P21_TB_L = false,
         P22_TB_L = false, PC1_TB_L = false, SOLARMOD_TB_L = false;
    double P1_TB_PREV = 0, P2_TB_PREV = 0, P3_TB_PREV = 0, P4_TB_PREV = 0, P5_TB_PREV = 0,
           P7_TB_PREV = 0, P8_TB_PREV = 0, P9_TB_PREV = 0, P10_TB_PREV = 0, P11_TB_PREV = 0,
           P13_TB_PREV = 0, P14_TB_PREV = 0, P15_TB_PREV = 0, P16_TB_PREV = 0,
           P17_TB_PREV = 0, P18_TB_PREV = 0, P19_TB_PREV = 0, P21_TB_PREV = 0,
           P22_TB_PREV = 0, PC1_TB_PREV = 0, P31_TB_PREV = 0;

    // Agreement statistics of the last and the previous evaluation.
    double C_COEF = 0;
    double SYNCH = 0;
    double OLD_COEF = 0;
    double OLD_SYNCH = 0;

    // Program-wide decimal separator for typed and shown numbers (never for
    // files). The program sets the user's at start; a run may switch it to
    // the point.
    char DECIMAL_SEPARATOR = '.';
};

}  // namespace arbolab

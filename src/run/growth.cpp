#include "run/growth.hpp"

#include <map>
#include <optional>

#include "io/chronology_file.hpp"
#include "io/climate_file.hpp"
#include "io/parameter_file.hpp"
#include "io/result_tables.hpp"
#include "model/daily_protocol.hpp"
#include "model/grrt50.hpp"
#include "model/lockstep.hpp"
#include "model/response.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "platform/output_lock.hpp"
#include "plots/statistics.hpp"
#include "run/climate_years.hpp"
#include "platform/run_state.hpp"
#include "run/tunables.hpp"
#include "run/year_range.hpp"

namespace arbolab {
namespace {

// DAYLENGTH depends only on the latitude and the day count, and a run has
// one latitude and two or three day counts: each series is computed once
// and copied into DL[1..M] after that, DL[M+1..] left as they were.
class SolarSeries {
public:
    void fill(double LAT, int M, ARRAY366& DL) {
        Known& k = known_[M];
        if (!k.computed) {
            DAYLENGTH(LAT, M, k.DL);
            k.computed = true;
        }
        for (int d = 1; d <= M; ++d) DL[d] = k.DL[d];
    }

private:
    struct Known {
        bool computed = false;
        ARRAY366 DL;
    };
    std::map<int, Known> known_;
};

double& parameterOf(const Tunable& t, ParameterSet& set) {
    return t.inPC ? set.PC[t.index] : set.P[t.index];
}

// Per-year values of the result table.
struct YearLists {
    INTEGER100 DAYTMIN, BGROWTH1, EGROWTH1, BGROWTH2, EGROWTH2;
    REAL100 TEMTMIN, TEMTBEG, VCR;
};

// Headed by the first and last year it holds: the period asked for may
// start or end with years that have no climate (a --first-year before a
// station record begins), and the heading must not name a year the table
// does not have. With every year present they are BEGYEAR and ENDYEAR.
YearlyTable yearlyTable(const RunState& st, const YearLists& y) {
    YearlyTable table{st.YEARS_ARRAY[1], st.YEARS_ARRAY[st.JJ1], {}};
    for (int i = 1; i <= st.JJ1; ++i)
        table.rows.push_back({st.YEARS_ARRAY[i], st.ANOTHER_GR_MIDDLE[i], st.GR_INI[i], st.GR_NORM[i], st.INI_NORM[i],
                              y.DAYTMIN[i], y.BGROWTH1[i], y.EGROWTH1[i], y.BGROWTH2[i], y.EGROWTH2[i], y.TEMTMIN[i],
                              y.TEMTBEG[i], y.VCR[i]});
    return table;
}

}  // namespace

void orderTemperatureBreakpoints(ARRAY30& P) {
    if (P[1] > P[2]) P[2] = P[1] + 1;
    if (P[2] > P[3]) P[3] = P[2] + 1;
    if (P[3] > P[4]) P[4] = P[3] + 1;
}

void storeParameterCopies(RunState& st, const ParameterSet& set) {
    st.P_RES = set.P;
    st.PC_RES = set.PC;
    st.K_RES = set.K;
    st.KC_RES = set.KC;
    st.PS_RES = set.PS;
    for (int i = 1; i <= 10; ++i) st.KS_RES[i] = set.KS[i];
    st.FILT = set.FILT;
}

std::string resultDirectoryOf(const std::string& parameterFile, const std::string& chosen) {
    if (!chosen.empty()) return chosen;
    return (parameterFile.size() >= 4 ? parameterFile.substr(0, parameterFile.size() - 4) : std::string()) + " result";
}

GrowthFiles GROWTH(RunState& st, const std::string& FILENAME_1, const std::string& PATH,
                   const std::string& FILENAME_4, const std::string& LATITUDE,
                   const std::string& ENDYEAR_STR, const GrowthOptions& options) {
    st.GRW.fill(0);
    st.GRT.fill(0);

    st.EDIT1TEXT = FILENAME_1;
    st.EDIT2TEXT = PATH;
    st.EDIT5TEXT = FILENAME_4;
    st.EDIT7TEXT = LATITUDE;
    st.EDIT8TEXT = ENDYEAR_STR;

    GrowthFiles files;
    files.resultDirectory = resultDirectoryOf(FILENAME_1, options.resultDirectory);
    const std::string RESULT_PATH = files.resultDirectory + "/";

    // A latitude typed with a point switches the whole program to the point.
    if (LATITUDE.find('.') != std::string::npos) st.DECIMAL_SEPARATOR = '.';
    const double LAT = convertingField("Latitude", [&] { return textToReal(LATITUDE, st.DECIMAL_SEPARATOR); });

    std::string PATHCLI, FILECLI;
    NOOF(PATH, PATHCLI, FILECLI);

    ParameterSet set = options.parameters ? *options.parameters : readParameterFile(FILENAME_1);
    ARRAY30& P = set.P;
    set.PC[16] = set.KC[8];

    st.BEGYEAR = climateFileYear(PATH);
    st.ENDYEAR = convertingField("Last year", [&] { return textToInt(ENDYEAR_STR); });
    // The years' loop below skips missing files: it must have an end.
    if (!yearOfRecord(st.ENDYEAR) || !yearOfRecord(st.BEGYEAR))
        throw InputError("The years " + std::to_string(st.BEGYEAR) + " to " + std::to_string(st.ENDYEAR) +
                         " are not within the years " + std::to_string(FIRST_YEAR) + " to " + std::to_string(LAST_YEAR));
    const std::string AREANAME = FILECLI.substr(0, FILECLI.size() - 4);
    if (st.ENDYEAR <= st.BEGYEAR)
        throw InputError("The last year " + std::to_string(st.ENDYEAR) +
                         " must come after the first year " + std::to_string(st.BEGYEAR) +
                         ": a calculation needs at least two years");
    if (st.ENDYEAR - st.BEGYEAR + 1 > 100)
        throw InputError("A calculation covers at most 100 years; " + std::to_string(st.BEGYEAR) +
                         " to " + std::to_string(st.ENDYEAR) + " are " +
                         std::to_string(st.ENDYEAR - st.BEGYEAR + 1));
    st.JJ1 = st.ENDYEAR - st.BEGYEAR + 1;
    int YEAR_NUMBER = 0;
    st.NUM = 0;

    INTEGER100 chronologyYears;
    if (options.chronology)
        parseChronology(*options.chronology, FILENAME_4, st.BEGYEAR, st.ENDYEAR, chronologyYears, st.GR_INI);
    else
        READING(FILENAME_4, st.BEGYEAR, st.ENDYEAR, chronologyYears, st.GR_INI);

    for (const Tunable& t : TUNABLES)
        if (st.*t.mark) parameterOf(t, set) = st.*t.value;
    set.K[1] = st.K1;
    for (const Tunable& t : TUNABLES) st.*t.value = parameterOf(t, set);
    orderTemperatureBreakpoints(P);

    storeParameterCopies(st, set);
    double TOTAL_PRECIN = 0;
    int GRRT_CHECK = 0;

    files.protocolFile = RESULT_PATH + AREANAME + " rate " + std::to_string(st.BEGYEAR) + " - " +
                         std::to_string(st.ENDYEAR) + ".dat";
    files.resultFile = RESULT_PATH + AREANAME + " " + std::to_string(st.BEGYEAR) + " - " +
                       std::to_string(st.ENDYEAR) + ".dat";

    ARRAY366 DL;  // starts at 0 for each run; not cleared between years
    SolarSeries solar;
    YearLists lists;
    int y = st.BEGYEAR;
    int i = 1;
    // One writer at a time: the table and the protocol of one run, never of
    // two. Taken once the inputs are read, so their errors come first.
    std::optional<OutputLock> lock;
    if (options.writeFiles) lock.emplace(files.resultDirectory);
    // A run that writes no files composes no protocol.
    DailyProtocol protocol(files.protocolFile, options.writeFiles ? ProtocolMode::Write : ProtocolMode::Skip);
    protocol.keep(options.days);
    if (options.keepTexts) protocol.keepText(&files.protocolText);
    std::optional<ClimateReader> reader;
    if (!options.years) reader.emplace(options, PATHCLI + FILECLI + ".cli", PATHCLI, AREANAME, st.BEGYEAR, P);
    ClimateYears& climate = options.years ? *options.years : *reader;
    for (;;) {
        // A year without its climate file is skipped with its chronology value.
        const ClimateYear* year = &climate.take(y);
        bool found = year->found;
        while (!found) {
            st.JJ1 -= 1;
            for (int k = i; k <= st.JJ1; ++k) st.GR_INI[k] = st.GR_INI[k + 1];
            y += 1;
            if (y > st.ENDYEAR) break;
            year = &climate.take(y);
            found = year->found;
        }
        if (!found) break;
        YEAR_NUMBER += 1;
        st.NUM = YEAR_NUMBER;
        if (options.missingDays) options.missingDays->push_back({y, year->missing});

        const int M = year->M, NU = year->NU;
        st.LEAP_YEAR = year->LEAP_YEAR;
        solar.fill(LAT, M, DL);
        if (options.lockstep) options.lockstep->addYear(year->TEM, year->PRE, M, DL);
        st.YEARS_ARRAY[i] = y;

        YearResult r;
        GRRT50(year->TEM, year->PRE, NU, M, set.K, P, set.PC, DL, protocol, y, GRRT_CHECK, TOTAL_PRECIN, r, st);
        st.GR_MIDDLE[i] = r.GR_MIDDLE;
        st.BEG_GR1 = r.BEG_GR1;
        st.END_GR1 = r.END_GR1;
        st.BEG_GR2 = r.BEG_GR2;
        st.END_GR2 = r.END_GR2;

        P[10] = r.PINIM;
        P[23] = st.P_RES[23];
        GRRT_CHECK = 1;
        TOTAL_PRECIN = r.TOTAL_PRECOUT;

        lists.DAYTMIN[i] = r.DAYTMIN;
        lists.BGROWTH1[i] = r.BEG_GR1;
        lists.EGROWTH1[i] = r.END_GR1;
        lists.BGROWTH2[i] = r.BEG_GR2;
        lists.EGROWTH2[i] = r.END_GR2;
        lists.TEMTMIN[i] = r.TEMTMIN;
        lists.TEMTBEG[i] = r.TEMTBEG;
        lists.VCR[i] = r.GROWTH_RATE;

        i += 1;
        if (y >= st.ENDYEAR) break;
        y += 1;
    }

    if (YEAR_NUMBER < 2)
        throw InputError("Climate files were found for " + std::to_string(YEAR_NUMBER) +
                         " year(s) from " + std::to_string(st.BEGYEAR) + " to " +
                         std::to_string(st.ENDYEAR) + ": a calculation needs at least two (" +
                         PATHCLI + AREANAME + "<year>.cli)");

    MIDDLE(st, st.JJ1, st.GR_MIDDLE, P[24], st.ANOTHER_GR_MIDDLE, st.P_RES[24]);
    DEVIATION(st.ANOTHER_GR_MIDDLE, st.JJ1, st.GR_NORM);
    DEVIATION(st.GR_INI, st.JJ1, st.INI_NORM);
    // Made where it is kept or written: a calibration's runs skip it.
    std::string tableText;
    if (options.writeFiles || options.table) {
        YearlyTable table = yearlyTable(st, lists);
        if (options.writeFiles) tableText = yearlyTableText(table);
        if (options.table) *options.table = std::move(table);
    }

    for (int d = 1; d <= 366; ++d) {
        st.GRW[d] = st.GRW[d] / (YEAR_NUMBER + 1);
        st.GRT[d] = st.GRT[d] / (YEAR_NUMBER + 1);
    }
    for (const Tunable& t : TUNABLES) st.*t.previous = parameterOf(t, set);
    st.P10_TB_PREV = st.P10_TB;

    protocol.commit();
    if (options.writeFiles) {
        try {
            writeFileAtomically(files.resultFile, tableText);
            if (options.keepTexts) files.tableText = std::move(tableText);
        } catch (const InputOutputError& e) {
            throw ResultFileError(e.what());
        }
    }
    return files;
}

}  // namespace arbolab

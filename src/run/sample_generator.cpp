#include "run/sample_generator.hpp"

#include "io/calendar.hpp"
#include "io/climate_file.hpp"
#include "io/climate_record.hpp"

#include <cmath>

#include "io/parameter_file.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "platform/run_state.hpp"
#include "platform/split_mix64.hpp"

namespace arbolab {
namespace {

// Uniform and normal draws over SplitMix64.
class Random {
public:
    explicit Random(std::uint64_t seed) : bits_(seed) {}
    // Open at both ends, for the logarithm below.
    double uniform() { return (static_cast<double>(bits_.next() >> 11) + 0.5) * 0x1.0p-53; }
    double normal() {
        double u1 = uniform(), u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    SplitMix64 bits_;
};

std::string climateYear(Random& rnd, int year, double& anomaly, bool& wet) {
    const int days = modelYearLength(year);
    const double twoPi = 6.283185307179586;
    // Year-to-year anomalies: the whole year, the summer, and the wetness.
    const double yearShift = 0.9 * rnd.normal();
    const double summerShift = 1.1 * rnd.normal();
    const double wetness = std::exp(0.3 * rnd.normal());
    std::string out;
    out.reserve(static_cast<std::size_t>(days) * 20);
    for (int d = 1; d <= days; ++d) {
        const double season = std::sin(twoPi * (d - 105) / 365.25);  // peaks mid-July
        const double summer = std::max(0.0, season);
        // Persistent daily anomaly: AR(1) with a few days' memory.
        anomaly = 0.75 * anomaly + 2.4 * rnd.normal();
        double temp = 4.5 + 13.0 * season + yearShift + summerShift * summer + anomaly;

        // Wet and dry spells: a two-state Markov chain, exponential amounts,
        // more rain in summer and in wet years.
        double pWet = (wet ? 0.62 : 0.28) * std::min(1.4, wetness);
        wet = rnd.uniform() < std::min(0.95, pWet);
        double prec = 0;
        if (wet) prec = -std::log(rnd.uniform()) * 3.6 * (1.0 + 0.5 * summer) * wetness;

        long tenthsT = std::lround(temp * 10);
        long tenthsP = std::lround(prec * 10);
        if (rnd.uniform() < 0.0015) tenthsT = -9999;  // a rare gap, as real station data have
        const CivilDate date = modelDayDate(year, d);
        appendClimateLine(out, date.day, date.month, year, tenthsP, tenthsT);
    }
    return out;
}

struct Values {
    ARRAY30 P;
    INTEGER20 K;
    REAL10 KC, PS, KS;
    REAL20 PC;
};

Values sampleValues(bool truth) {
    Values v;
    double p[32] = {0,
                    4, 14, 20, 30, 0.9,        // T1..T4, W4
                    0, 40, 8, 0.004, 0.3,      // T shift, Tm, Sm1, Sm2, W0
                    30, 0.05, 500, 0.8, 0.08,  // Pmax, Wmin, root depth, C2, C3
                    0.7, 0.05, 0.2, 0.7, 0.9,  // C1, W1, W2, W3, W4 (unused)
                    0.003, 90, 0, 1, 0,        // Cd, Tbeg, Sno, mean growth, melt temperature
                    1, 0, 1, 0, 0, 1};         // climate corrections, delta, solar coefficient
    if (!truth) {
        // A plausible first guess that the user tunes toward the truth.
        p[1] = 6;
        p[14] = 0.5;
        p[18] = 0.3;
        p[22] = 120;
    }
    for (int i = 1; i <= 31; ++i) v.P[i] = p[i];
    v.K[4] = 1;  // snow simulated
    v.KC[8] = 0.7;
    v.PC[1] = 0.1;
    v.PC[16] = 0.7;
    return v;
}

// Each comment as a saved file keeps it: with the blanks after the number.
ParameterComments sampleComments() {
    ParameterComments c;
    for (std::size_t i = 0; i < 10; ++i) {
        c.KC[i] = "    - kept for the record";
        c.PS[i] = "   - reserved";
        c.KS[i] = "   - reserved switch";
    }
    c.KC[7] = "    - Fraction of precipitation reaching soil, becomes PC(16)";
    for (std::size_t i = 0; i < 20; ++i) c.PC[i] = "    - reserved";
    c.PC[0] = "    - Vcr, critical growth rate ending the season";
    c.PC[15] = "    - set from KC(8) on every run";
    return c;
}

}  // namespace

std::string sampleParameterText(bool truth) {
    Values v = sampleValues(truth);
    return formatParameterFile(v.P, v.K, v.KC, v.PC, v.PS, v.KS,
                               truth ? "Synthetic site: the true parameters of the sample chronology"
                                     : "Synthetic site: starting parameters to tune",
                               sampleComments());
}

ClimateCache makeSampleClimate(const std::string& dir, const SampleOptions& o) {
    Random rnd(o.seed);
    ClimateCache cache;
    double anomaly = 0;
    bool wet = false;
    for (int y = o.firstYear; y < o.firstYear + o.years; ++y)
        cache[dir + "/" + o.areaName + std::to_string(y) + ".cli"] = climateYear(rnd, y, anomaly, wet);
    return cache;
}

namespace {

// The key of a year in the sample's climate.
std::string yearPaths(const ClimateCache& climate, int year) {
    const std::string suffix = std::to_string(year) + ".cli";
    for (const auto& entry : climate)
        if (entry.first.ends_with(suffix)) return entry.first;
    throw InputError("The sample climate has no year " + std::to_string(year));
}

}  // namespace

namespace {

// The same climate as one GHCN-Daily station CSV (tenths, the latitude in
// every line), for trying the station-record path on the sample.
std::string stationCsvText(const ClimateCache& climate, const SampleOptions& o) {
    std::string out = "\"STATION\",\"DATE\",\"LATITUDE\",\"LONGITUDE\",\"ELEVATION\",\"NAME\",\"PRCP\",\"PRCP_ATTRIBUTES\",\"TAVG\",\"TAVG_ATTRIBUTES\"\r\n";
    const std::string fixedFields = "\"" + formatGeneral15(o.latitude, '.') + "\",\"0.0\",\"150.0\",\"ARBOLAB SYNTHETIC SAMPLE SITE\",";
    for (int year = o.firstYear; year < o.firstYear + o.years; ++year) {
        const std::string path = yearPaths(climate, year);
        ARRAY366 PREC, TEMP;
        readDayColumns(climate.at(path), path, modelYearLength(year), PREC, TEMP);
        for (int d = 1; d <= modelYearLength(year); ++d) {
            if (isExtraModelDay(year, d)) continue;  // no calendar day: its February 29 is left out
            const CivilDate c = modelDayDate(year, d);
            out += "\"ZZ000SAMPLE\",\"" + std::to_string(c.year) + (c.month < 10 ? "-0" : "-") + std::to_string(c.month) +
                   (c.day < 10 ? "-0" : "-") + std::to_string(c.day) + "\"," + fixedFields;
            auto value = [&](double tenths) {
                return tenths == MISSING_TENTHS ? std::string("\"\",\"\"") : "\"" + std::to_string(static_cast<long>(tenths)) + "\",\",,S\"";
            };
            out += value(PREC[d]) + "," + value(TEMP[d]) + "\r\n";
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> writeSampleData(const std::string& dir, const SampleOptions& o) {
    if (o.years < 2 || o.years > 100) throw InputError("The sample covers 2 to 100 years");
    if (!createDirectories(dir)) throw InputOutputError("Cannot create directory \"" + dir + "\"");
    std::vector<std::string> written;
    ClimateCache climate = makeSampleClimate(dir, o);
    for (const auto& [path, text] : climate) {
        writeFileAtomically(path, text);
        written.push_back(path);
    }
    const std::string station = dir + "/" + o.areaName + ".csv";
    writeFileAtomically(station, stationCsvText(climate, o));
    written.push_back(station);
    const std::string truthPar = dir + "/truth.par";
    const std::string samplePar = dir + "/sample.par";
    const std::string crn = dir + "/sample.crn";
    writeFileAtomically(truthPar, sampleParameterText(true));
    writeFileAtomically(samplePar, sampleParameterText(false));

    const int lastYear = o.firstYear + o.years - 1;
    std::string flat;
    for (int y = o.firstYear; y <= lastYear; ++y) flat += std::to_string(y) + " 1.0\r\n";
    writeFileAtomically(crn, flat);

    // The model's index series under the true parameters, with red noise.
    RunState truthRun;
    truthRun.K1 = 0;
    GrowthOptions run;
    run.climate = &climate;
    run.writeFiles = false;
    const std::string firstClimate = dir + "/" + o.areaName + std::to_string(o.firstYear) + ".cli";
    GROWTH(truthRun, truthPar, firstClimate, crn, formatGeneral15(o.latitude, '.'),
           std::to_string(lastYear), run);
    Random noise(o.seed ^ 0xC0FFEEULL);
    double red = 0;
    std::string text;
    for (int i = 1; i <= truthRun.NUM; ++i) {
        red = 0.5 * red + 0.12 * noise.normal();
        double value = std::max(0.05, truthRun.ANOTHER_GR_MIDDLE[i] + red);
        appendInt(text, truthRun.YEARS_ARRAY[i], 4);
        appendFixed(text, value, 8, 3);
        text += "\r\n";
    }
    writeFileAtomically(crn, text);
    written.push_back(truthPar);
    written.push_back(samplePar);
    written.push_back(crn);
    return written;
}

}  // namespace arbolab

#pragma once
// Arbolab as a library: run a site, calibrate it, read climate, build a
// chronology. Inputs are files or columns in memory, results are in memory;
// nothing here needs a file to be written. Standard types only, for the R
// and Python packages. A site is run and calibrated through runSite, as
// arbolab-cli's run and calibrate run it, so the results are the command's.
#include <functional>
#include <optional>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/table.hpp"

namespace arbolab::api {

// Errors leave the facade as one of these two, with the sentence the
// command line prints, its options named as the packages' arguments
// ("climate_units", not "--climate-units").
class InputError : public std::invalid_argument {  // inputs that cannot make a run
public:
    using std::invalid_argument::invalid_argument;
};
class FileError : public std::runtime_error {  // a file that cannot be read or written
public:
    using std::runtime_error::runtime_error;
};

using NamedValues = std::vector<std::pair<std::string, double>>;

// Further settings of the front door by name, each as typed: its field
// ("chronology_type", "decision", "lapse_rate", ...) and its text, as a
// site list's cell holds it. They go on top of the named members, so any
// setting the core offers reaches it; a name it does not know is refused.
using SettingTexts = std::vector<std::pair<std::string, std::string>>;

// Daily climate in memory: days since 1970-01-01 in increasing order, °C
// and mm, NaN where missing; tmean, or tmax and tmin (the other left empty).
struct DailyClimate {
    std::vector<int> date;
    std::vector<double> tmean, tmax, tmin, prcp;
    std::optional<double> latitude;  // the station's, taken where Site::latitude is empty
};

// A chronology in memory: years in increasing order and their index; a NaN
// index leaves its year out.
struct YearlyIndex {
    std::vector<int> year;
    std::vector<double> index;
};

// Ring widths in memory, as a dplR rwl data frame holds them: one column
// per series over common years, NaN outside a series or where a ring was
// not measured.
struct RingWidths {
    std::vector<int> years;
    std::vector<std::string> names;
    std::vector<std::vector<double>> widths;  // per series, one value per year
    std::vector<std::string> notes;           // where a file read was odd, and the conventions applied
};

// A site as `arbolab-cli run` takes it. The parameters are a .par file or
// every value of one (the names readParameters gives); the climate is any
// file the command takes or daily columns; the chronology any chronology
// file or a year-index series.
struct Site {
    std::variant<std::string, NamedValues> parameters;
    std::variant<std::string, DailyClimate> climate;
    std::variant<std::string, YearlyIndex> chronology;
    std::string endYear;                 // as typed: "1999"
    std::string latitude;                // as typed; empty: the station file's
    std::optional<int> firstYear;
    NamedValues tuned;                   // KEY and value, as --tuned takes them (tunedValueOf)
    bool soilMelting = false, meanRates = false;
    std::string climateUnits;            // "", "metric" or "standard"
    std::string climateColumns;          // a CSV's columns by header name, as --climate-columns takes them
    std::string chronologySeries;        // a number from 1 or a name; empty: the first
    std::string detrend = "spline";      // or "negexp", for ring widths
    int minDepth = 3;
    SettingTexts more;                   // chronology_type, rbar, stand_elevation, ... as typed
};

// What a run writes besides its results in memory.
struct RunOutputs {
    bool writeFiles = false;         // the yearly table and the daily protocol, as `arbolab-cli run` writes them
    std::string resultDirectory;     // with writeFiles; empty: "<parameter file> result" beside it
    bool daily = true;               // keep the daily protocol's columns in memory
    std::string plots;               // a folder for the two PNG plots (the figures library); empty: none
    std::string saveParameters;      // the set written as SAVE RESULT does; needs a parameter file
    char decimalSeparator = '.';     // of a typed latitude that has no point
};

// What reading the inputs found.
struct SiteReport {
    std::string climateKind, chronologyKind, station;
    std::string latitude;                    // as the run took it
    bool latitudeFromStation = false;
    int firstYear = 0, lastYear = 0;
    std::vector<std::string> chronology;     // the report of a chronology built from ring widths
    std::vector<std::string> gaps;           // of the climate over the period
    std::vector<std::string> warnings;       // what looks wrong but did not stop the run (a latitude far from the metadata's)
    std::string climateAdjustment;           // the lapse-rate adjustment from station to stand, or why none; empty: nothing to say
};

struct RunResult {
    double r = 0;                    // Pearson correlation; NaN when undefined
    double synchronicity = 0;        // percent
    int years = 0;                   // the years compared, n of r
    double p = 0;                    // two-sided p of r against no correlation (Student's t); NaN for n < 3
    Table yearly;                    // every column of the yearly result table
    Table daily;                     // every column of the daily protocol
    SiteReport site;
    std::string resultFile, protocolFile;   // as named, written with RunOutputs::writeFiles
    std::string unwrittenTable;      // why the yearly table could not be written; the run is complete
    std::vector<std::string> written;  // figures and the saved parameter file
    // With several chronologies (Site::chronology paths separated by ';'):
    // the run's r and synchronicity against each, the first the run's own.
    struct ChronologyR {
        std::string chronology;
        double r = 0, synchronicity = 0;
    };
    std::vector<ChronologyR> chronologies;
};

RunResult run(const Site& site, const RunOutputs& outputs = {});

struct CalibrationProgress {
    long runs = 0, budget = 0;   // so far, and planned over every phase
    double bestR = 0, seconds = 0;
    std::string phase;           // "fit", "cross-validation 2 of 5", ...
};

struct CalibrationOptions {
    std::vector<std::string> free;                   // keys; empty: all 21
    std::optional<std::pair<int, int>> calibration;  // default: the earlier half
    std::optional<std::pair<int, int>> verification; // default: the later half
    bool noVerification = false;                     // fit on every year
    std::string method;                              // sparse, shrunk, forward, full or start; empty: sparse
    int folds = 5;                                   // of the cross-validation over the calibration years; 0: none
    long budget = 150000;                            // every model run of the calibration, in stated shares
    unsigned long long seed = 1;
    int threads = 0;                                 // 0: every core
    std::string algorithm = "gaco";
    // Called on the caller's thread about ten times a second with the
    // progress so far; true stops the search, which keeps the best so far.
    std::function<bool(const CalibrationProgress&)> poll;
    std::string report;                              // a JSON file of the findings, as --report writes
    std::string commandLine;                         // the call that asked, for the report's provenance
    SettingTexts more;                               // decision, prior_width, ... as typed; on top of Site::more
};

struct CalibrationOutcome {
    Table parameters;    // per free parameter: key, name, unit, start, best, low, high, identifiable, ...
    Table statistics;    // per set (start, best): r and synchronicity over each period, RE, CE
    Table summary;       // one row: the periods, runs, seconds, stopped, overfitted, ...
    NamedValues tuned;   // every tuned value of the best set, as RunResult's Site::tuned takes them
    // r of the held-out predictions of blocked cross-validation over the
    // calibration years: the figure to quote before any verification; NaN
    // without folds.
    double expectedVerificationR = 0;
    std::vector<std::string> notes;  // the warnings the command line prints
    RunResult run;       // the best set's run
    std::string text;    // the summary as `arbolab-cli calibrate` prints it
    bool stopped = false;
};

// The search is the calibration library's: linked into the program where it
// called useLinkedCalibration() (api/linked_calibration.hpp), otherwise
// loaded from beside the running program.
CalibrationOutcome calibrate(const Site& site, const CalibrationOptions& options, const RunOutputs& outputs = {});

// A climate file as the run reads it: date, tmean (°C) and prcp (mm), NaN
// where missing, one row for every day from the first to the last. A
// per-year file brings the later years found by name.
struct ClimateData {
    Table days;
    std::string kind, station;
    std::optional<double> latitude;
};
ClimateData readClimate(const std::string& file, const std::string& units = "", const std::string& columns = "");

// A chronology: year, index and depth (the number of series, where known).
struct ChronologyData {
    Table years;
    std::string kind, name;
    double rbar = 0, eps = 0;          // NaN where they are not known
    int series = 0, rbarPairs = 0;
    double meanDepth = 0;
    std::vector<std::string> report;   // as arbolab-cli import-chronology prints it
};
// Ring widths (a Tucson .rwl file, or in memory) made a standard chronology
// as the run makes one; a chronology file is read as the run reads it.
// `more` takes the chronology settings (chronology_type, spline_nyrs, rbar,
// eps_n, tree_ids, zero_rings, pith_offsets) as Site::more does.
ChronologyData buildChronology(const std::variant<std::string, RingWidths>& source, const std::string& detrend = "spline",
                               int minDepth = 3, const std::string& series = "", const SettingTexts& more = {});

// The ring-width series of a Tucson .rwl file over their common years.
RingWidths readRingWidths(const std::string& file);

// Every value of a parameter file by name: P1..P31, K1..K20, KC1..KC10,
// PC1..PC20, PS1..PS10, KS1..KS10.
NamedValues readParameters(const std::string& file);

// Climate scenarios of a site, as `arbolab-cli scenario` runs them: every
// combination of the temperature shifts (°C) and precipitation factors
// (above 0), over the months `months` names ("6-8"; empty: the whole
// year), for the site's set and each of `ensemble`'s (tuned values on top
// of the site's). The figures in a tidy table: delta_t, precip_factor,
// months, figure, value, and with an ensemble sets, low, median and high
// (5 %, 50 %, 95 % over its sets). The ensemble may instead be a file, as
// `--ensemble` takes it: a CSV of sets, or a calibration's JSON report
// (`calibrate --report`), `ensembleSets` sets drawn within its ranges by
// `seed`.
struct ScenarioOptions {
    std::vector<double> deltaT{0}, precipFactor{1};
    std::string months;
    std::vector<NamedValues> ensemble;
    std::string ensembleFile;
    int ensembleSets = 200;
    std::uint64_t seed = 1;
    int threads = 0;
};
Table scenario(const Site& site, const ScenarioOptions& options);

// How much the site's r, relative growth and season length hang on each
// parameter, as `arbolab-cli sensitivity` measures it: elementary effects
// (Morris 1991, radial design of Campolongo et al. 2007) over `trajectories`
// rows, and with `sobol` base rows Sobol' indices (Saltelli et al. 2010),
// of the parameters `free` (empty: all 21), each within `range` of its
// trackbar span. The table: method, output, key, statistic, value, equal to
// the command's sensitivity.csv.
struct SensitivityOptions {
    std::vector<std::string> free;
    double range = 1;
    int trajectories = 20, sobol = 0;
    std::uint64_t seed = 1;
    int threads = 0;
};
Table sensitivity(const Site& site, const SensitivityOptions& options);

// What a site's climate and years let a calibration pin down, as
// `arbolab-cli pseudo-proxy` studies it: `cases` hidden truth sets (the
// site's set with `moved` parameters moved, or exactly those `move` names),
// each one's index plus AR(1) noise of `persistence`, scaled so that the
// truth reaches `noiseR` with it over all years (0: the start's own r with
// the site's chronology, or 0.55), calibrated with `calibration`'s settings
// as calibrate() would and verified on the held-out years. Its threads
// are the cases calibrated at once.
struct PseudoProxyProgress {
    int done = 0, cases = 0;
    double seconds = 0;
};
struct PseudoProxyOptions {
    int cases = 20;
    int moved = 4;
    std::vector<std::string> move;   // empty: `moved` chosen at random among the free ones
    double noiseR = 0;
    double persistence = 0.4;
    bool bothHalves = false;         // each truth fitted again with the halves swapped
    bool freeMoved = false;          // each case frees exactly what its truth moved
    bool startAtTruth = false;       // each case's calibration starts from its truth
    std::uint64_t studySeed = 1;     // of the truths and their noise
    // As CalibrationOptions::poll: true stops the study with the cases finished.
    std::function<bool(const PseudoProxyProgress&)> poll;
};
struct PseudoProxyOutcome {
    // One row: cases, noise_r, noise_r_from, mean_start_r, mean_truth_r,
    // mean_fitted_r, share_of_gain, below_start, truth_below_start, kept_start, without_r,
    // estimate_error, estimate_floor, not_converged, seconds, stopped.
    Table summary;
    Table parameters;   // per free parameter: key, span_low, span_high, moved, recovered, moved_wrongly
    Table cases;        // per case: its truth, halves, periods, r of start, truth and fit, ..., every value of truth and fit
    std::string text;   // as `arbolab-cli pseudo-proxy` prints it
    bool stopped = false;
    // What reading the site found, its warnings and the lapse-rate
    // adjustment among it, as a calibration's run carries it; the years are
    // those of the cases' halves (0 without a case).
    SiteReport site;
};
PseudoProxyOutcome pseudoProxy(const Site& site, const CalibrationOptions& calibration, const PseudoProxyOptions& study);

// The shortest text that reads back to `value`, as a typed latitude or year.
std::string numberText(double value);

// The two-sided p of a Pearson r over n pairs against no correlation, as
// RunResult::p: Student's t on n - 2 degrees of freedom; NaN for n < 3.
double correlationP(double r, int n);

}  // namespace arbolab::api

#pragma once
// How a chronology is built from ring widths, and the one reader of these
// settings every front end hands its text to ("rbar" = "spearman", ...).
#include <map>
#include <string>
#include <vector>

namespace arbolab {

enum class Detrending {
    Spline,               // cubic smoothing spline, 50 % response at 2/3 of the series length
    NegativeExponential,  // modified negative exponential, a straight line where it does not fit
    AgeDependentSpline,   // a spline stiffening with age, 50 years at the first ring (Melvin et al. 2007)
    RegionalCurve,        // RCS: one curve of width by cambial age for every series
    SignalFree,           // the spline refitted to signal-free widths until the chronology settles
};

// Which chronology is the result: the standard one (of ratio indices) or
// the residual one (of prewhitened indices); the other is kept beside it.
enum class ChronologyOutput { Standard, Residual };

// The correlation behind rbar.
enum class RbarCorrelation { Pearson, Spearman };

// The number of series the EPS is taken at.
enum class EpsCount {
    MeanDepth,  // the mean sample depth of the years kept
    Trees,      // the trees, told apart by the series ids (cores of one tree share its code)
    Series,     // every series a tree of its own
};

// What a ring of width 0 (a locally absent ring) gives.
enum class ZeroRings {
    Zero,        // index 0
    Thousandth,  // read as 0.001 mm, as dplR's detrend() recodes it
};

struct ChronologySettings {
    Detrending detrending = Detrending::Spline;
    int minDepth = 3;
    // The spline's 50 % wavelength: `splineFraction` of each series' length
    // where `splineYears` is 0; else that many years. `splineFloor`: the
    // fraction's years truncated to whole years, as dplR's spline takes
    // them (its default floor(0.67 n)).
    double splineFraction = 2.0 / 3.0;
    double splineYears = 0;
    bool splineFloor = false;
    RbarCorrelation rbar = RbarCorrelation::Pearson;
    EpsCount epsCount = EpsCount::MeanDepth;
    // Trees told apart by a site-tree-core mask (dplR's read.ids(stc)):
    // the site's and the tree's characters; 0, 0 for the rule of treesOfIds.
    int treeMaskSite = 0, treeMaskTree = 0;
    ZeroRings zeroRings = ZeroRings::Zero;
    ChronologyOutput kind = ChronologyOutput::Standard;
    // RCS: the cambial age of each series' first ring (1: it is the pith),
    // by series id, as dplR's rcs() takes po; a series not named starts at 1.
    std::map<std::string, int> pithOffsets;
    std::string pithOffsetsFile;
};

// The setting `key` ("detrend", "chronology-type", "min-depth", "spline-nyrs",
// "rbar", "eps-n", "zero-rings", "pith-offsets") set from its text;
// "pith-offsets" names a file and reads it. Throws InputError saying what
// the key takes.
void setChronologySetting(ChronologySettings& settings, const std::string& key, const std::string& value);

// The keys setChronologySetting takes, each with the values it accepts and
// what they mean, for a front end's help.
struct ChronologySettingHelp {
    std::string key, values, meaning;
};
const std::vector<ChronologySettingHelp>& chronologySettingKeys();

// The spline's 50 % wavelength in years for a series of n rings.
double splineWavelength(const ChronologySettings& settings, std::size_t n);

// The settings as lines of the chronology report: each convention that
// could differ from another program's, with the choice made.
std::vector<std::string> settingLines(const ChronologySettings& settings);

}  // namespace arbolab

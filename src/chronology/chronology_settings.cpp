#include "chronology/chronology_settings.hpp"

#include <cmath>

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"

namespace arbolab {
namespace {

[[noreturn]] void refuse(const std::string& key, const std::string& value) {
    for (const ChronologySettingHelp& h : chronologySettingKeys())
        if (h.key == key)
            throw InputError("The chronology setting " + key + " takes " + h.values + ", not \"" + value + "\"");
    std::string keys;
    for (const ChronologySettingHelp& h : chronologySettingKeys()) keys += (keys.empty() ? "" : ", ") + h.key;
    throw InputError("There is no chronology setting \"" + key + "\"; the settings are " + keys);
}

// "SERIES OFFSET" lines, the first one perhaps a header ("series,pith.offset").
std::map<std::string, int> readPithOffsets(const std::string& path) {
    const std::string text = readWholeFile(path);
    std::map<std::string, int> out;
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        for (char& c : line)
            if (c == ',' || c == ';' || c == '\t' || c == '"') c = ' ';
        std::vector<std::string> fields;
        for (std::size_t at = 0; at < line.size();) {
            while (at < line.size() && line[at] == ' ') ++at;
            std::size_t stop = line.find(' ', at);
            if (stop == std::string::npos) stop = line.size();
            if (stop > at) fields.push_back(line.substr(at, stop - at));
            at = stop;
        }
        if (fields.empty()) continue;
        const std::optional<std::int32_t> offset = fields.size() == 2 ? parseIntToken(fields[1]) : std::nullopt;
        if (!offset) {
            if (out.empty() && number == 1) continue;  // a header
            throw InputError("The pith-offset file \"" + path + "\", line " + std::to_string(number) +
                             ": expected a series id and a whole number, not \"" + line + "\"");
        }
        if (*offset < 1)
            throw InputError("The pith-offset file \"" + path + "\", line " + std::to_string(number) +
                             ": the offset of " + fields[0] + " is " + std::to_string(*offset) +
                             "; 1 means the first ring is the pith, so it is at least 1");
        out[fields[0]] = *offset;
    }
    return out;
}

}  // namespace

const std::vector<ChronologySettingHelp>& chronologySettingKeys() {
    static const std::vector<ChronologySettingHelp> keys = {
        {"detrend", "spline, negexp, ads, rcs or signal-free",
         "spline: cubic smoothing spline (the default); negexp: modified negative exponential, a straight line where "
         "it does not fit; ads: age-dependent spline, its wavelength 50 years at the first ring (or --spline-nyrs "
         "years) growing a year a ring, held level after its last fall, as dplR's detrend(method = \"AgeDepSpline\"); rcs: regional curve standardisation, one curve of width by cambial age (counted from each "
         "series' first ring); signal-free: the spline refitted to signal-free widths until the chronology settles"},
        {"chronology-type", "standard or residual",
         "the chronology written and compared with: standard (ratio indices, the default) or residual (each series "
         "prewhitened by its AR model of least AIC); the other is reported beside it"},
        {"min-depth", "a whole number from 1", "years with fewer series are left out (default 3)"},
        {"spline-nyrs", "2/3, a fraction of each series' length (0 to 1), floor(F), a number of years above 1, or dplr",
         "the spline's 50 % wavelength: 2/3 of the length n, unrounded (the default); floor(F): F n truncated to "
         "whole years, as dplR's spline takes a fraction; dplr: floor(0.67 n) years, dplR's detrend() default "
         "(floor(0.6667) is ssf()'s)"},
        {"rbar", "pearson or spearman", "the correlation of each pair of series in rbar (default pearson)"},
        {"eps-n", "mean-depth, trees or series",
         "the number EPS is taken at: the mean sample depth of the years kept (the default); the trees, told apart "
         "by the series ids, with rbar.eff, as dplR's rwi.stats(ids = autoread.ids(rwl)); every series a tree, as "
         "rwi.stats(rwi)"},
        {"pith-offsets", "a file of lines \"SERIES OFFSET\" (blanks, commas or semicolons between; a header line allowed)",
         "for rcs: the cambial age of each series' first ring, 1 where it is the pith (dplR's po); a series not "
         "named starts at 1"},
        {"tree-ids", "auto or S,T,C (three whole numbers)",
         "with eps-n trees: how trees are told apart by the series ids: auto (site letters, tree digits, core "
         "letters; or digits after the shared site prefix) or a site-tree-core mask of S, T and C characters, as "
         "dplR's read.ids(stc = c(S, T, C))"},
        {"zero-rings", "zero or 0.001",
         "a ring of width 0 gives the index 0 (the default), or is read as 0.001 mm, as dplR's detrend()"},
    };
    return keys;
}

void setChronologySetting(ChronologySettings& s, const std::string& key, const std::string& value) {
    if (key == "detrend") {
        if (value == "spline") s.detrending = Detrending::Spline;
        else if (value == "negexp") s.detrending = Detrending::NegativeExponential;
        else if (value == "ads") s.detrending = Detrending::AgeDependentSpline;
        else if (value == "rcs") s.detrending = Detrending::RegionalCurve;
        else if (value == "signal-free") s.detrending = Detrending::SignalFree;
        else throw InputError("Unknown detrending \"" + value + "\": spline, negexp, ads, rcs or signal-free");
    } else if (key == "chronology-type") {
        if (value == "standard") s.kind = ChronologyOutput::Standard;
        else if (value == "residual") s.kind = ChronologyOutput::Residual;
        else refuse(key, value);
    } else if (key == "min-depth") {
        const std::optional<std::int32_t> n = parseIntToken(value);
        if (!n || *n < 1) refuse(key, value);
        s.minDepth = *n;
    } else if (key == "spline-nyrs") {
        s.splineFloor = false;
        s.splineYears = 0;
        if (value == "dplr") {
            s.splineFloor = true;
            s.splineFraction = 0.67;
        } else if (value == "2/3") {
            s.splineFraction = 2.0 / 3.0;
        } else if (value.size() > 7 && value.compare(0, 6, "floor(") == 0 && value.back() == ')') {
            const std::optional<double> v = parseRealToken(value.substr(6, value.size() - 7));
            if (!v || !(*v > 0) || !(*v <= 1)) refuse(key, value);
            s.splineFloor = true;
            s.splineFraction = *v;
        } else {
            const std::optional<double> v = parseRealToken(value);
            if (!v || !(*v > 0) || !std::isfinite(*v)) refuse(key, value);
            if (*v <= 1) s.splineFraction = *v;
            else s.splineYears = *v;
        }
    } else if (key == "rbar") {
        if (value == "pearson") s.rbar = RbarCorrelation::Pearson;
        else if (value == "spearman") s.rbar = RbarCorrelation::Spearman;
        else refuse(key, value);
    } else if (key == "eps-n") {
        if (value == "mean-depth") s.epsCount = EpsCount::MeanDepth;
        else if (value == "trees") s.epsCount = EpsCount::Trees;
        else if (value == "series") s.epsCount = EpsCount::Series;
        else refuse(key, value);
    } else if (key == "tree-ids") {
        if (value == "auto") {
            s.treeMaskSite = s.treeMaskTree = 0;
        } else {
            std::vector<int> parts;
            std::size_t at = 0;
            while (at <= value.size()) {
                const std::size_t comma = std::min(value.find(',', at), value.size());
                const std::optional<std::int32_t> v = parseIntToken(value.substr(at, comma - at));
                if (!v || *v < 0) refuse(key, value);
                parts.push_back(*v);
                at = comma + 1;
            }
            if (parts.size() != 3 || parts[1] < 1) refuse(key, value);
            s.treeMaskSite = parts[0];
            s.treeMaskTree = parts[1];
        }
    } else if (key == "pith-offsets") {
        s.pithOffsets = readPithOffsets(value);
        s.pithOffsetsFile = value;
    } else if (key == "zero-rings") {
        if (value == "zero") s.zeroRings = ZeroRings::Zero;
        else if (value == "0.001") s.zeroRings = ZeroRings::Thousandth;
        else refuse(key, value);
    } else {
        refuse(key, value);
    }
}

double splineWavelength(const ChronologySettings& s, std::size_t n) {
    const double len = static_cast<double>(n);
    if (s.splineFloor) return std::floor(s.splineFraction * len);
    if (s.splineYears > 0) return s.splineYears;
    return s.splineFraction * len;
}

std::vector<std::string> settingLines(const ChronologySettings& s) {
    std::vector<std::string> out;
    if (s.detrending == Detrending::RegionalCurve)
        out.push_back("convention: RCS with cambial age " +
                      (s.pithOffsetsFile.empty() ? std::string("counted from each series' first ring (pith offset 1, as dplR's rcs() with po = 1)")
                                                 : "from the pith offsets of \"" + s.pithOffsetsFile + "\" (1 where a series is not named)") +
                      ", the regional curve the biweight mean of each age smoothed by a spline of floor(0.1 n) years");
    if (s.detrending == Detrending::AgeDependentSpline)
        out.push_back("convention: age-dependent spline of " + shortestRoundTrip(s.splineYears > 0 ? s.splineYears : 50) +
                      " years at the first ring, one more each ring; from its last fall on it is held level and "
                      "smoothed once more, as dplR's ads(pos.slope = FALSE)");
    if (s.detrending == Detrending::SignalFree)
        out.push_back("convention: signal-free detrending stops when the median absolute change of the high-pass "
                      "chronology, weighted by sample depth, is at most 0.0005, or after 25 iterations, as dplR's ssf()");
    if (s.detrending == Detrending::Spline || s.detrending == Detrending::SignalFree) {
        std::string nyrs = s.splineFloor ? "floor(" + shortestRoundTrip(s.splineFraction) + " n) years (as dplR truncates them)"
                           : s.splineYears > 0 ? shortestRoundTrip(s.splineYears) + " years"
                           : std::abs(s.splineFraction - 2.0 / 3.0) < 1e-12
                               ? "2/3 of each series' length n, unrounded (dplR: floor(0.67 n))"
                               : shortestRoundTrip(s.splineFraction) + " of each series' length, unrounded";
        out.push_back("convention: spline with a 50 % response at " + nyrs +
                      "; a series under 4 rings is detrended by its mean");
    }
    out.push_back(std::string("convention: rings of width 0 ") +
                  (s.zeroRings == ZeroRings::Zero ? "give the index 0 (dplR reads them as 0.001 mm)"
                                                  : "read as 0.001 mm, as dplR"));
    out.push_back(std::string("convention: rbar of ") + (s.rbar == RbarCorrelation::Pearson ? "Pearson" : "Spearman") +
                  " correlations (dplR's rwi.stats: Spearman unless told); EPS " +
                  (s.epsCount == EpsCount::MeanDepth ? "at the mean sample depth (dplR: at the number of trees)"
                   : s.epsCount == EpsCount::Trees  ? "at the number of trees, with rbar.eff, as dplR"
                                                    : "at the number of series, as dplR without tree ids"));
    return out;
}

}  // namespace arbolab

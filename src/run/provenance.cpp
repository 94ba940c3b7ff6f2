#include "run/provenance.hpp"

#include <ctime>

#include "platform/sha256.hpp"
#include "platform/version.hpp"

namespace arbolab {
namespace {

// A word as a POSIX shell would take it back: bare when it holds nothing
// the shell reads specially, otherwise in single quotes.
std::string shellWord(const std::string& w) {
    if (!w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,+@%") ==
                          std::string::npos)
        return w;
    std::string out = "'";
    for (const char c : w) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string climateUnits(const PreparedSite& site) {
    const std::string& kind = site.climateKind;
    if (!site.record) return "precipitation in tenths of mm, temperature in tenths of °C";
    if (kind.rfind("GHCN-Daily", 0) == 0) return "tenths of mm and of °C (by the form)";
    // Any other CSV is in the units the user said, metric unless said.
    if (site.reading.climateUnits == ClimateUnits::Standard) return "inches and °F (--climate-units standard)";
    if (site.reading.climateUnits == ClimateUnits::Metric || kind.rfind("NOAA Climate Data Online", 0) == 0)
        return "mm and °C (--climate-units metric)";
    return "mm and °C";
}

std::string chronologyUnits(const PreparedSite& site) {
    if (site.chronologyReport) return "ring widths (Tucson: 0.01 mm, or 0.001 mm with the -9999 end marker)";
    return "dimensionless index";
}

}  // namespace

Invocation invocationNow(int argc, const char* const* argv) {
    Invocation how;
    for (int i = 0; i < argc; ++i) how.commandLine += (i ? " " : "") + shellWord(argv[i]);
    how.version = std::string(arbolabVersion());
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    how.date = text;
    return how;
}

Provenance provenanceOf(const PreparedSite& site, const Invocation& how) {
    Provenance p;
    const auto file = [](std::string role, const std::string& path, std::string kind, std::string units) {
        return InputFileRecord{std::move(role), path, std::move(kind), std::move(units), fileSha256(path).value_or("")};
    };
    p.files.push_back(file("parameters", site.typed.parameters, "parameter file",
                           "per parameter (the table of parameters)"));
    p.files.push_back(file("climate", site.typed.climate, site.climateKind, climateUnits(site)));
    p.files.push_back(file("chronology", site.typed.chronology, site.chronologyKind, chronologyUnits(site)));
    if (site.record) {
        p.stationId = site.record->stationId;
        if (site.record->station != site.record->stationId) p.stationName = site.record->station;
    }
    if (site.chronologyNames.size() > 1) p.chronologySeries = site.chronologySeries;
    if (site.chronologyReport) {
        const ChronologySettings& c = site.reading.chronology;
        switch (c.detrending) {
            case Detrending::NegativeExponential: p.detrending = "negexp (modified negative exponential, straight line where it fails)"; break;
            case Detrending::AgeDependentSpline: p.detrending = "ads (age-dependent spline)"; break;
            case Detrending::RegionalCurve: p.detrending = "rcs (regional curve standardisation)"; break;
            case Detrending::SignalFree: p.detrending = "signal-free (spline refitted to signal-free widths)"; break;
            case Detrending::Spline:
                p.detrending = "spline (cubic smoothing spline, 50 % response at " +
                               std::string(c.splineFloor || c.splineYears > 0 || c.splineFraction != 2.0 / 3.0
                                               ? "--spline-nyrs as given"
                                               : "2/3 of each series' length") + ")";
                break;
        }
        if (c.kind == ChronologyOutput::Residual) p.detrending += "; the residual chronology (prewhitened, AR by AIC)";
        p.minDepth = site.reading.chronology.minDepth;
    }
    p.latitude = site.inputs.latitude;
    p.latitudeFromStation = site.latitudeFromStation;
    p.climateAdjustment = site.climateAdjustment;
    p.endYear = site.typed.endYear;
    if (site.reading.firstYear) p.firstYear = std::to_string(*site.reading.firstYear);
    p.invocation = how;
    return p;
}

}  // namespace arbolab

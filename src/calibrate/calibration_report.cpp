// The calibration's findings as JSON and as lines for a terminal.
#include <cmath>

#include "calibrate/calibration.hpp"
#include "platform/number_text.hpp"
#include "run/parameter_table.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {

namespace {

std::string num(double v) { return std::isnan(v) ? "null" : shortestRoundTrip(v); }

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[(c >> 4) & 15];
            out += "0123456789abcdef"[c & 15];
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string agreementJson(const Agreement& a) {
    return "{\"r\": " + num(a.r) + ", \"n\": " + std::to_string(a.years) + ", \"p\": " + num(a.p) +
           ", \"synchronicity\": " + num(a.synch) + ", \"years\": " + std::to_string(a.years) + "}";
}

std::string setJson(const SetStatistics& s) {
    return "{\"calibration\": " + agreementJson(s.calibration) + ", \"verification\": " + agreementJson(s.verification) +
           ", \"whole\": " + agreementJson(s.whole) + ", \"RE\": " + num(s.RE) + ", \"CE\": " + num(s.CE) + "}";
}

std::string rangeText(const std::optional<YearRange>& r) {
    return r ? "[" + std::to_string(r->first) + ", " + std::to_string(r->last) + "]" : "null";
}

std::string provenanceJson(const Provenance& p) {
    std::string out = "{\"files\": [";
    for (std::size_t i = 0; i < p.files.size(); ++i) {
        const InputFileRecord& f = p.files[i];
        out += std::string(i ? ", " : "") + "{\"role\": " + quoted(f.role) + ", \"path\": " + quoted(f.path) +
               ", \"kind\": " + quoted(f.kind) + ", \"units\": " + quoted(f.units) +
               ", \"sha256\": " + (f.sha256.empty() ? std::string("null") : quoted(f.sha256)) + "}";
    }
    const auto text = [&](const std::string& v) { return v.empty() ? std::string("null") : quoted(v); };
    out += "],\n    \"station_id\": " + text(p.stationId) + ", \"station_name\": " + text(p.stationName) +
           ", \"chronology_series\": " + text(p.chronologySeries) + ", \"detrending\": " + text(p.detrending) +
           ", \"min_depth\": " + (p.detrending.empty() ? std::string("null") : std::to_string(p.minDepth)) +
           ",\n    \"latitude\": " + quoted(p.latitude) + ", \"latitude_from_station\": " +
           (p.latitudeFromStation ? "true" : "false") + ", \"first_year\": " + text(p.firstYear) +
           ", \"end_year\": " + quoted(p.endYear) + ",\n    \"command_line\": " + text(p.invocation.commandLine) +
           ", \"version\": " + quoted(p.invocation.version) + ", \"date\": " + quoted(p.invocation.date) + "}";
    return out;
}

// The lapse-rate adjustment in figures, beside the sentence the summary
// prints for it: metres, °C per km and °C.
std::string standClimateJson(const PreparedSite& site) {
    const LapseAdjustment& a = site.lapse;
    const auto value = [](const std::optional<double>& v) { return v ? num(*v) : std::string("null"); };
    return std::string("{\"adjusted\": ") + (a.adjusted ? "true" : "false") + ", \"tuned\": " + (a.tuned ? "true" : "false") +
           ", \"stand_elevation\": " + value(a.standElevation) + ", \"stand_elevation_from\": " + quoted(a.standFrom) +
           ", \"station_elevation\": " + value(a.stationElevation) + ", \"station_elevation_from\": " + quoted(a.stationFrom) +
           ", \"lapse_rate\": " + num(a.lapseRate) + ", \"offset\": " + (a.adjusted ? num(a.offset) : std::string("null")) +
           ", \"temperature_offset_P27\": " + value(a.temperatureOffset) +
           ", \"said\": " + (site.climateAdjustment.empty() ? std::string("null") : quoted(site.climateAdjustment)) + "}";
}

std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + quoted(items[i]);
    return out + "]";
}

std::string pText(double p) {
    if (std::isnan(p)) return "-";
    return p < 0.001 ? "<0.001" : fixed(p, 0, 3);
}

std::string padded(std::string s, std::size_t width) {
    // Width in characters as a terminal shows them: UTF-8 continuation bytes take none.
    std::size_t shown = 0;
    for (unsigned char c : s) shown += (c & 0xC0) != 0x80;
    if (shown < width) s += std::string(width - shown, ' ');
    return s;
}

std::string cell(double v, int width, int decimals) {
    return std::isnan(v) ? std::string(static_cast<std::size_t>(width - 1), ' ') + "-" : fixed(v, width, decimals);
}

}  // namespace

std::string calibrationJson(const CalibrationResult& r, const PreparedSite& site, const CalibrationSettings& s,
                            const Invocation& how) {
    std::string out = "{\n";
    out += "  \"expected_verification_r\": " + num(r.expectedVerificationR) + ",\n";
    out += "  \"expected_verification\": {\"r\": " + num(r.expectedVerificationR) + ", \"n\": " + std::to_string(r.calibrationN) +
           ", \"p\": " + num(r.expectedP) + ", \"method\": " + quoted(r.method) + ", \"folds\": " + std::to_string(r.folds) +
           ", \"fitted\": " + num(r.fittedExpectedR) + ", \"start\": " + num(r.startExpectedR) +
           ", \"kept_start\": " + (r.keptStart ? "true" : "false") +
           ", \"how\": \"blocked cross-validation over the calibration years: each of the contiguous folds predicted by the "
           "method fitted afresh on the other folds, its index standardised over them; r of the pooled predictions\"" +
           ", \"fold_freed\": [";
    for (std::size_t f = 0; f < r.foldFreed.size(); ++f) out += (f ? ", " : "") + list(r.foldFreed[f]);
    out += "]},\n";
    out += "  \"provenance\": " + provenanceJson(provenanceOf(site, how)) + ",\n";
    out += "  \"inputs\": {\"parameters\": " + quoted(site.typed.parameters) + ", \"climate\": " + quoted(site.typed.climate) +
           ", \"climate_kind\": " + quoted(site.climateKind) + ", \"chronology\": " + quoted(site.typed.chronology) +
           ", \"chronology_kind\": " + quoted(site.chronologyKind) + ", \"latitude\": " + quoted(site.inputs.latitude) +
           ", \"end_year\": " + quoted(site.inputs.endYear) + ", \"soil_melting\": " + (s.soilMelting ? "true" : "false") +
           ", \"mean_rates\": " + (s.meanRates ? "true" : "false") + "},\n";
    out += "  \"stand_climate\": " + standClimateJson(site) + ",\n";
    out += "  \"site_warnings\": " + list(site.warnings) + ",\n";
    out += "  \"calibration\": " + rangeText(r.calibration) + ",\n  \"verification\": " + rangeText(r.verification) + ",\n";
    out += "  \"search\": {\"method\": " + quoted(r.method) + ", \"algorithm\": " + quoted(s.algorithm) +
           ", \"budget\": " + std::to_string(s.budget) + ", \"seed\": " + std::to_string(s.seed) + ", \"runs\": " + std::to_string(r.runs) +
           ", \"undefined_runs\": " + std::to_string(r.undefinedRuns) + ", \"seconds\": " + num(r.seconds) +
           ", \"runs_by_phase\": {\"fit\": " + std::to_string(r.phaseRuns.fit) + ", \"cross_validation\": " +
           std::to_string(r.phaseRuns.crossValidation) + ", \"ranges\": " + std::to_string(r.phaseRuns.ranges) +
           ", \"plain\": " + std::to_string(r.phaseRuns.plain) + ", \"predictive\": " + std::to_string(r.phaseRuns.predictive) +
           "}, \"ranges_cut\": " + (r.rangesCut ? "true" : "false") +
           ", \"stopped\": " + (r.stopped ? "true" : "false") + "},\n";
    out += "  \"start\": " + setJson(r.start) + ",\n  \"best\": " + setJson(r.best) + ",\n";
    out += "  \"skill\": \"RE or CE at or below 0 means no skill: the rescaled index predicts the verification years no better "
           "than the calibration mean (RE) or their own mean (CE)\",\n";
    out += "  \"overfitted\": " + std::string(r.overfitted ? "true" : "false") + ",\n";
    out += "  \"water_balance\": {\"season_days\": " + std::to_string(r.water.seasonDays) + ", \"overdrawn_share\": " +
           num(r.water.overdrawnShare) + ", \"floor_share\": " + num(r.water.floorShare) + ", \"largest_transpiration\": " +
           num(r.water.largestTranspiration) + ", \"implausible\": " + (r.water.implausible ? "true" : "false") + "},\n";
    if (!r.chronologies.empty()) {
        out += "  \"chronologies\": {\"combined_calibration_r\": " + num(r.combinedCalibrationR) +
               ", \"how\": \"one set fitted to every chronology: each candidate scored by its r with each chronology over the "
               "calibration years, combined as the mean of their Fisher z (equal weights), and so the cross-validated r\", \"each\": [";
        for (std::size_t k = 0; k < r.chronologies.size(); ++k) {
            const ChronologyFit& c = r.chronologies[k];
            out += std::string(k ? ", " : "") + "{\"chronology\": " + quoted(c.path) + ", \"series\": " + quoted(c.series) +
                   ", \"start_calibration_r\": " + num(c.startR) + ", \"calibration_r\": " + num(c.calibrationR) +
                   ", \"verification_r\": " + num(c.verificationR) + "}";
        }
        out += "]},\n";
    }
    if (!r.predictive.years.empty()) {
        const PosteriorPredictive& q = r.predictive;
        out += "  \"posterior_predictive\": {\"draws\": " + std::to_string(q.draws) +
               ", \"how\": \"thinned draws of the posterior's second half, each run over every year; every index standardised over "
               "the calibration years; mean: the mean of the draws' indices; mean_low, mean_high: their 5 and 95 % quantiles (the "
               "parameters' uncertainty); low, high: 5 and 95 % of each draw's index plus its AR(1) noise (sigma, phi), the band of "
               "a chronology value; median: the answer's index, the draw nearest the mean\", \"calibration_r\": " + num(q.calibrationR) +
               ", \"verification_r\": " + num(q.verificationR) + ", \"median_calibration_r\": " + num(q.medianCalibrationR) +
               ", \"median_verification_r\": " + num(q.medianVerificationR) + ", \"years\": [";
        for (std::size_t i = 0; i < q.years.size(); ++i) {
            const PredictiveYear& y = q.years[i];
            out += std::string(i ? "," : "") + "\n    {\"year\": " + std::to_string(y.year) + ", \"median\": " + num(y.median) +
                   ", \"mean\": " + num(y.mean) + ", \"mean_low\": " + num(y.meanLow) + ", \"mean_high\": " + num(y.meanHigh) +
                   ", \"low\": " + num(y.low) + ", \"high\": " + num(y.high) + ", \"chronology\": " + num(y.chronology) + "}";
        }
        out += "]},\n";
    }
    out += "  \"notes\": " + list(r.notes) + ",\n";
    out += "  \"uncertainty\": {\"method\": \"range over every set the fit tried, and every set of each free parameter's profile "
           "(that parameter stepped outward from the best, the others fitted again), whose calibration r is not significantly "
           "below the best: one-sided test at 5 % of two correlations with the same chronology (Meng, Rosenthal & Rubin 1992)\", "
           "\"sets\": " + std::to_string(r.setsNotWorse) + ", \"not_identifiable_when\": \"the range covers more than half of the "
           "trackbar, or moving the parameter alone over its whole range changes r by less than 0.005\"},\n";
    out += "  \"parameters\": [\n";
    for (std::size_t i = 0; i < r.parameters.size(); ++i) {
        const ParameterResult& p = r.parameters[i];
        const ParameterDescription& d = describeParameter(p.key);
        // Values as --tuned reads them back: "0.15", not 0.15000000000000002.
        const auto value = [&](double v) { return std::isnan(v) ? std::string("null") : tunedValueText(p.key, v); };
        out += "    {\"key\": " + quoted(p.key) + ", \"name\": " + quoted(d.name) + ", \"unit\": " + quoted(std::string(d.unit)) +
               ", \"trackbar\": " + std::to_string(p.trackBar) + ", \"start\": " + value(p.start) +
               ", \"best\": " + value(p.best) + ", \"start_position\": " + std::to_string(p.startPosition) +
               ", \"best_position\": " + std::to_string(p.bestPosition) + ", \"low\": " + value(p.low) + ", \"high\": " + value(p.high) +
               ", \"span\": [" + value(p.spanLow) + ", " + value(p.spanHigh) + "], \"sensitivity\": " + num(p.sensitivity) +
               ", \"range_of\": " + quoted(p.rangeOf) + ", \"identifiable\": " + (p.identifiable ? "true" : "false") + ", \"freed\": " + (p.freed ? "true" : "false") +
               ", \"at_limit\": " + (p.atLimit < 0 ? "\"lower\"" : p.atLimit > 0 ? "\"upper\"" : "null") + "}" + (i + 1 < r.parameters.size() ? "," : "") + "\n";
    }
    out += "  ],\n  \"gaps\": " + list(site.gaps) + "\n}\n";
    return out;
}

std::string calibrationStatistics(const CalibrationResult& r) {
    auto range = [](YearRange y) { return yearRangeText(y); };
    std::string out = "calibration " + range(r.calibration) + (r.verification ? ", verification " + range(*r.verification) : ", no verification") +
                      ": method " + r.method + (r.folds ? ", " + std::to_string(r.folds) + "-fold cross-validation" : "") + ", seed " +
                      std::to_string(r.seed) + ", " + std::to_string(r.runs) + " runs in " + fixed(r.seconds, 0, 1) + " s" +
                      (r.stopped ? " (stopped: best so far)" : "") + "\n";
    out += "runs of the budget " + std::to_string(r.budget) + ": fit " + std::to_string(r.phaseRuns.fit) + ", cross-validation " +
           std::to_string(r.phaseRuns.crossValidation) + ", ranges " + std::to_string(r.phaseRuns.ranges) + ", plain " +
           std::to_string(r.phaseRuns.plain) +
           (r.phaseRuns.predictive ? ", posterior-predictive " + std::to_string(r.phaseRuns.predictive) : std::string()) +
           (r.rangesCut ? " (the ranges cut short)" : "") + "\n";
    if (!std::isnan(r.expectedVerificationR))
        out += "expected verification r " + fixed(r.expectedVerificationR, 0, 3) + " (n " + std::to_string(r.calibrationN) +
               ", p " + pText(r.expectedP) + "): cross-validated over the calibration years, the figure to quote\n";
    else if (r.folds)
        out += std::string("expected verification r: not known, the cross-validation was ") +
               (r.stopped ? "stopped\n" : "left out (too small a budget)\n");
    out += "                        r     n   p        synch    RE      CE\n";
    auto row = [&](const char* name, const Agreement& a, double re, double ce) {
        out += padded(name, 20) + cell(a.r, 7, 3) + "  " + padded(std::to_string(a.years), 4) + padded(pText(a.p), 8) +
               cell(a.synch, 6, 1) + cell(re, 8, 3) + cell(ce, 8, 3) + "\n";
    };
    const double nan = std::nan("");
    row("start, calibration", r.start.calibration, nan, nan);
    if (r.verification) row("start, verification", r.start.verification, r.start.RE, r.start.CE);
    row("best, calibration", r.best.calibration, nan, nan);
    if (r.verification) row("best, verification", r.best.verification, r.best.RE, r.best.CE);
    if (r.verification) out += "RE or CE at or below 0 means no skill\n";
    if (!r.predictive.years.empty()) {
        const PosteriorPredictive& q = r.predictive;
        const auto shown = [](double v) { return std::isnan(v) ? std::string("-") : fixed(v, 0, 3); };
        out += "posterior-predictive mean of " + std::to_string(q.draws) + " draws: calibration r " + shown(q.calibrationR) +
               (r.verification ? ", verification r " + shown(q.verificationR) : std::string()) + " (the answer: " +
               shown(q.medianCalibrationR) + (r.verification ? ", " + shown(q.medianVerificationR) : std::string()) + ")\n";
    }
    if (!r.chronologies.empty()) {
        // The table above is the first chronology's; the fit scored them all.
        out += std::to_string(r.chronologies.size()) + " chronologies fitted with one set (their r combined as the mean Fisher z): "
               "combined calibration r " + fixed(r.combinedCalibrationR, 0, 3) + "\n";
        const auto shown = [](double v) { return std::isnan(v) ? std::string("-") : fixed(v, 0, 3); };
        for (const ChronologyFit& c : r.chronologies)
            out += "  " + c.path + (c.series.empty() ? "" : " (" + c.series + ")") + ": start r " + shown(c.startR) +
                   ", best calibration r " + shown(c.calibrationR) +
                   (r.verification ? ", verification r " + shown(c.verificationR) : std::string()) + "\n";
    }
    if (r.overfitted)
        out += "overfitted: verification r " + fixed(r.best.verification.r, 0, 3) + " is significantly below calibration r " +
               fixed(r.best.calibration.r, 0, 3) + " (one-sided Fisher-z test, 5 %)\n";
    return out;
}

std::string calibrationSummary(const CalibrationResult& r) {
    std::string out = calibrationStatistics(r);
    for (const std::string& note : r.notes) out += "note: " + note + "\n";
    out += "  key  " + padded("name", 34) + padded("unit", 10) + "start -> best      range\n";
    for (const ParameterResult& p : r.parameters) {
        const ParameterDescription& d = describeParameter(p.key);
        std::string line = "  " + padded(p.key, 5) + padded(d.name.substr(0, 33), 34) + padded(std::string(d.unit), 10) +
                           formatGeneral(p.start, 6, '.') + " -> " + padded(formatGeneral(p.best, 6, '.'), 8) + " " +
                           (p.rangeOf == "not computed" ? std::string("not computed")
                                                        : formatGeneral(p.low, 6, '.') + ".." + formatGeneral(p.high, 6, '.') +
                                                              (p.rangeOf == "fit not kept" ? " (of the fit not kept)" : ""));
        if (p.freed) line += "  fitted";
        if (p.atLimit && p.freed) line += p.atLimit < 0 ? "  at lower limit" : "  at upper limit";
        if (!p.identifiable && p.rangeOf != "not computed") line += "  not identifiable";
        out += line + "\n";
    }
    return out;
}

}  // namespace arbolab

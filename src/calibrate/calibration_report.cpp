// The calibration's findings as JSON and as lines for a terminal.
#include <cmath>

#include "platform/number_text.hpp"
#include "calibrate/calibration.hpp"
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
    return "{\"r\": " + num(a.r) + ", \"synchronicity\": " + num(a.synch) + ", \"years\": " + std::to_string(a.years) + "}";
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

}  // namespace

std::string calibrationJson(const CalibrationResult& r, const PreparedSite& site, const CalibrationSettings& s,
                            const Invocation& how) {
    std::string out = "{\n";
    out += "  \"provenance\": " + provenanceJson(provenanceOf(site, how)) + ",\n";
    out += "  \"inputs\": {\"parameters\": " + quoted(site.typed.parameters) + ", \"climate\": " + quoted(site.typed.climate) +
           ", \"climate_kind\": " + quoted(site.climateKind) + ", \"chronology\": " + quoted(site.typed.chronology) +
           ", \"chronology_kind\": " + quoted(site.chronologyKind) + ", \"latitude\": " + quoted(site.inputs.latitude) +
           ", \"end_year\": " + quoted(site.inputs.endYear) + ", \"soil_melting\": " + (s.soilMelting ? "true" : "false") +
           ", \"mean_rates\": " + (s.meanRates ? "true" : "false") + "},\n";
    out += "  \"calibration\": " + rangeText(r.calibration) + ",\n  \"verification\": " + rangeText(r.verification) + ",\n";
    out += "  \"search\": {\"algorithm\": " + quoted(s.algorithm) + ", \"budget\": " + std::to_string(s.budget) +
           ", \"seed\": " + std::to_string(s.seed) + ", \"runs\": " + std::to_string(r.runs) +
           ", \"undefined_runs\": " + std::to_string(r.undefinedRuns) + ", \"seconds\": " + num(r.seconds) +
           ", \"stopped\": " + (r.stopped ? "true" : "false") + "},\n";
    out += "  \"start\": " + setJson(r.start) + ",\n  \"best\": " + setJson(r.best) + ",\n";
    out += "  \"overfitted\": " + std::string(r.overfitted ? "true" : "false") + ",\n";
    out += "  \"uncertainty\": {\"method\": \"range over every evaluated set whose calibration r is not significantly below "
           "the best: one-sided test of the Fisher-z difference at 5 %, n = calibration years\", \"sets\": " +
           std::to_string(r.setsNotWorse) + ", \"not_identifiable_when\": \"the range covers more than half of the trackbar, "
           "or moving the parameter alone over its whole range changes r by less than 0.005\"},\n";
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
               ", \"identifiable\": " + (p.identifiable ? "true" : "false") + "}" + (i + 1 < r.parameters.size() ? "," : "") + "\n";
    }
    out += "  ],\n  \"gaps\": [";
    for (std::size_t i = 0; i < site.gaps.size(); ++i) out += (i ? ", " : "") + quoted(site.gaps[i]);
    out += "]\n}\n";
    return out;
}

std::string calibrationStatistics(const CalibrationResult& r) {
    auto f = [](double v) { return std::isnan(v) ? std::string("undefined") : fixed(v, 0, 3); };
    auto cell = [](double v, int width, int decimals) { return std::isnan(v) ? std::string(static_cast<std::size_t>(width - 1), ' ') + "-" : fixed(v, width, decimals); };
    auto range = [](YearRange y) { return yearRangeText(y); };
    std::string out = "calibration " + range(r.calibration) + (r.verification ? ", verification " + range(*r.verification) : ", no verification") +
                      ": " + std::to_string(r.runs) + " runs in " + fixed(r.seconds, 0, 1) + " s" + (r.stopped ? " (stopped: best so far)" : "") + "\n";
    out += "                 r cal   r ver   synch cal  synch ver   RE      CE\n";
    for (const auto& [name, s] : {std::pair{"start", &r.start}, {"best", &r.best}})
        out += std::string(name) + std::string(14 - std::string(name).size(), ' ') + cell(s->calibration.r, 8, 3) +
               cell(s->verification.r, 8, 3) + cell(s->calibration.synch, 10, 1) + cell(s->verification.synch, 11, 1) +
               cell(s->RE, 8, 3) + cell(s->CE, 8, 3) + "\n";
    if (r.overfitted)
        out += "overfitted: verification r " + f(r.best.verification.r) + " is significantly below calibration r " +
               f(r.best.calibration.r) + " (one-sided Fisher-z test, 5 %)\n";
    return out;
}

std::string calibrationSummary(const CalibrationResult& r) {
    std::string out = calibrationStatistics(r);
    const std::size_t overfit = out.find("overfitted:");
    const std::string warning = overfit == std::string::npos ? std::string() : out.substr(overfit);
    out.resize(overfit == std::string::npos ? out.size() : overfit);
    for (const ParameterResult& p : r.parameters)
        out += "  " + p.key + std::string(5 - std::min<std::size_t>(4, p.key.size()), ' ') + formatGeneral(p.start, 6, '.') + " -> " +
               formatGeneral(p.best, 6, '.') + "  range " + formatGeneral(p.low, 6, '.') + ".." + formatGeneral(p.high, 6, '.') +
               (p.identifiable ? "" : "  not identifiable") + "  " + parameterLabel(describeParameter(p.key)) + "\n";
    return out + warning;
}

}  // namespace arbolab

#include "report/report_page.hpp"

#include <algorithm>
#include <cmath>

#include "platform/number_text.hpp"
#include "platform/sample_statistics.hpp"
#include "report/seasons.hpp"
#include "run/parameter_table.hpp"

namespace arbolab {
namespace {

std::string num(double v, int decimals) { return std::isnan(v) ? std::string("\u2013") : fixed(v, 0, decimals); }

std::string pText(double p) { return std::isnan(p) ? std::string("\u2013") : p < 0.001 ? std::string("< 0.001") : fixed(p, 0, 3); }

std::string period(YearRange r) { return yearRangeText(r, "\u2013"); }

std::string escaped(std::string_view s) {
    std::string out;
    for (const char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
    return out;
}

// A file name as a relative link: every byte outside the unreserved set
// percent-encoded (the result files' names hold blanks).
std::string href(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 15];
        }
    }
    return out;
}

std::string link(const std::string& name) { return "<a href=\"" + href(name) + "\">" + escaped(name) + "</a>"; }

// A cell that is markup already; every other cell is escaped.
constexpr char MARKUP = '\x01';
std::string markup(std::string html) { return MARKUP + std::move(html); }
std::string code(std::string_view text) { return markup("<code>" + escaped(text) + "</code>"); }

std::string row(std::initializer_list<std::string> cells, bool head = false) {
    std::string out = "<tr>";
    for (const std::string& c : cells)
        out += (head ? "<th>" : "<td>") + (!c.empty() && c.front() == MARKUP ? c.substr(1) : escaped(c)) +
               (head ? "</th>" : "</td>");
    return out + "</tr>\n";
}

std::string provenanceSection(const ReportInputs& in) {
    const Provenance& p = in.provenance;
    std::string h = "<h2>Inputs</h2>\n<table>\n" + row({"input", "file as given", "kind", "units", "SHA-256"}, true);
    for (const InputFileRecord& f : p.files)
        h += row({f.role, f.path, f.kind, f.units,
                  f.sha256.empty() ? std::string("\u2013 (not a regular file)") : code(f.sha256)});
    h += "</table>\n<table>\n";
    if (!p.stationId.empty() || !p.stationName.empty())
        h += row({"station", p.stationId + (p.stationId.empty() || p.stationName.empty() ? "" : ", ") + p.stationName});
    if (!p.chronologySeries.empty()) h += row({"chronology series", p.chronologySeries});
    if (!p.detrending.empty()) {
        h += row({"detrending of ring widths", p.detrending});
        h += row({"minimum sample depth", std::to_string(p.minDepth) + " series"});
    }
    h += row({"latitude", p.latitude + " \u00b0N" + (p.latitudeFromStation ? " (from the station file)" : "")});
    if (!p.climateAdjustment.empty()) h += row({"stand's climate", p.climateAdjustment});
    h += row({"first year", p.firstYear.empty() ? std::string("as the climate gives it") : p.firstYear});
    h += row({"last year", p.endYear});
    h += row({"soil melting", in.soilMelting ? "on" : "off"});
    h += row({"mean of total integral growth rates", in.meanRates ? "on" : "off"});
    if (!p.invocation.commandLine.empty()) h += row({"command line", code(p.invocation.commandLine)});
    h += row({"Arbolab version", p.invocation.version});
    h += row({"made", p.invocation.date});
    return h + "</table>\n";
}

// One row per correlation shown, each with the years it is taken over, n
// and its two-sided p: a further r (an expected verification r, say) is one
// more row.
struct RRow {
    std::string what, years;
    double r;
    int n;
    double synch;
};

std::string statisticsSection(const ReportInputs& in, int years) {
    const CalibrationResult* c = in.calibration;
    std::vector<RRow> rows;
    if (c) {
        for (const auto& [name, s] : {std::pair{"starting set", &c->start}, {"best set", &c->best}}) {
            rows.push_back({std::string(name) + ", calibration", period(c->calibration), s->calibration.r, s->calibration.years,
                            s->calibration.synch});
            if (c->verification)
                rows.push_back({std::string(name) + ", verification", period(*c->verification), s->verification.r,
                                s->verification.years, s->verification.synch});
        }
    }
    rows.push_back({"the run shown, all years", "", in.r, years, in.synch});
    // Several chronologies fitted with one set: each one's r, the rows above being the first's.
    if (c)
        for (const ChronologyFit& f : c->chronologies) {
            rows.push_back({"best set, calibration, " + f.path, period(c->calibration), f.calibrationR, c->best.calibration.years,
                            std::nan("")});
            if (c->verification)
                rows.push_back({"best set, verification, " + f.path, period(*c->verification), f.verificationR,
                                c->best.verification.years, std::nan("")});
        }
    for (const ReportInputs::ChronologyR& k : in.chronologies)
        rows.push_back({"the run shown, all years, " + k.path, "", k.r, years, k.synch});
    std::string h = "<h2>Statistics</h2>\n<table>\n" + row({"", "years", "n", "r", "p", "synchronicity %"}, true);
    for (const RRow& r : rows)
        h += row({r.what, r.years, std::to_string(r.n), num(r.r, 3), pText(correlationP(r.r, r.n)), num(r.synch, 0)});
    h += "</table>\n<p>r: Pearson correlation of the simulated index with the chronology; p: two-sided, Student's t on "
         "n \u2212 2 degrees of freedom, the years taken as independent. Synchronicity: the share of year-to-year steps in "
         "which both series move the same way.";
    if (c) {
        h += " RE and CE of the index rescaled over the calibration years, on the verification years: starting set " +
             num(c->start.RE, 3) + " and " + num(c->start.CE, 3) + ", best set " + num(c->best.RE, 3) + " and " +
             num(c->best.CE, 3) + ". " + std::to_string(c->runs) + " runs.";
        if (!c->verification) h += " No verification years.";
        if (c->overfitted) h += " <strong>Overfitted:</strong> the verification r is significantly below the calibration r.";
        h += " RE or CE at or below 0 means no skill.";
    }
    h += "</p>\n";
    if (c && !std::isnan(c->expectedVerificationR))
        h += "<p><strong>Expected verification r " + num(c->expectedVerificationR, 3) + "</strong> (n = " +
             std::to_string(c->calibrationN) + ", p = " + num(c->expectedP, 3) + "): " + std::to_string(c->folds) +
             "-fold blocked cross-validation of the method " + escaped(c->method) +
             " over the calibration years, the figure to quote; the calibration r is not." +
             (c->keptStart ? " The fitted sets did not beat the starting set there, so the starting set was kept." : "") + "</p>\n";
    if (c && !c->notes.empty()) {
        h += "<ul>\n";
        for (const std::string& note : c->notes) h += "<li>" + escaped(note) + "</li>\n";
        h += "</ul>\n";
    }
    return h;
}

std::string parametersSection(const CalibrationResult& c) {
    std::string h = "<h2>Parameters</h2>\n<table>\n" +
                    row({"key", "name", "unit", "start", "best", "not significantly worse", "whole range", "identifiable"}, true);
    for (const ParameterResult& p : c.parameters) {
        const ParameterDescription& d = describeParameter(p.key);
        h += row({p.key, d.name, std::string(d.unit), formatGeneral(p.start, 6, '.'),
                  formatGeneral(p.best, 6, '.') + (p.atLimit < 0 ? " (at the lower limit)" : p.atLimit > 0 ? " (at the upper limit)" : "") +
                      (p.freed ? "" : " (not moved)"),
                  formatGeneral(p.low, 6, '.') + " \u2013 " + formatGeneral(p.high, 6, '.'),
                  // The span searched (a trackbar's, or the climate's grid about its centre).
                  formatGeneral(std::min(p.spanLow, p.spanHigh), 6, '.') + " \u2013 " +
                      formatGeneral(std::max(p.spanLow, p.spanHigh), 6, '.'),
                  p.identifiable ? "yes" : "no"});
    }
    return h + "</table>\n<p>Not significantly worse: the values among all " + std::to_string(c.setsNotWorse) +
           " sets tried (the fit's, and each parameter's profile: that parameter stepped outward from the best, the others "
           "fitted again) whose calibration r is not significantly below the best (one-sided test at 5 % of two "
           "correlations with the same chronology, Meng, Rosenthal and Rubin 1992). Units: 1 is dimensionless, v/vs relative to saturated soil.</p>\n";
}

}  // namespace

std::string reportHtml(const ReportInputs& in, const RunResults& results, const std::vector<PageFigure>& figures,
                       const PageTables& tables) {
    std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Arbolab site report</title>\n"
                    "<style>body{font-family:'DejaVu Sans',sans-serif;max-width:190mm;margin:auto;font-size:10pt}"
                    "table{border-collapse:collapse;margin:4pt 0}td,th{border:1px solid #bbb;padding:2pt 6pt;text-align:left}"
                    "figure{margin:10pt 0}figure svg{width:100%;height:auto}figcaption{font-size:9pt}pre{font-size:9pt}"
                    "code{font-size:8.5pt;word-break:break-all}</style>\n</head>\n<body>\n";
    h += "<h1>Site report</h1>\n";
    h += provenanceSection(in);
    h += "<h2>Result files</h2>\n<p>The figures are drawn from these files, copied beside this page: the yearly result "
         "table " + link(tables.table) + " and the daily protocol " + link(tables.protocol) + ". The run wrote them as <code>" +
         escaped(in.tablePath) + "</code> and <code>" + escaped(in.protocolPath) + "</code>.</p>\n";
    h += statisticsSection(in, static_cast<int>(results.years.size()));
    if (in.calibration) h += parametersSection(*in.calibration);
    requireBreakpoints(in);
    h += "<h2>What limits growth</h2>\n<p>" + escaped(seasonSummary(seasonLimits(results, in.w2, in.w3), in.w2, in.w3)) +
         " Day by day over all years: " + link(SEASONS_CSV) + " (the numbers of the seasons figure).</p>\n";
    h += "<h2>Figures</h2>\n";
    int number = 0;
    for (const PageFigure& f : figures) {
        const std::size_t start = f.svg.find("<svg");
        h += "<figure id=\"" + escaped(f.name) + "\">\n<h3>Figure " + std::to_string(++number) + ". " + escaped(f.title) +
             "</h3>\n" + (start == std::string::npos ? std::string() : f.svg.substr(start)) + "\n<figcaption>" +
             escaped(f.caption) + " Files: " + link(f.name + ".svg") + ", " + link(f.name + ".pdf") + ".</figcaption>\n</figure>\n";
    }
    for (const auto& [heading, lines] : in.moreSections) {
        h += "<h2>" + escaped(heading) + "</h2>\n<pre>";
        for (const std::string& l : lines) h += escaped(l) + "\n";
        h += "</pre>\n";
    }
    h += "<h2>Climate gaps</h2>\n";
    if (in.gaps.empty()) {
        h += "<p>No run of 7 or more missing days and no missing year.</p>\n";
    } else {
        h += "<ul>\n";
        for (const std::string& g : in.gaps) h += "<li>" + escaped(g) + "</li>\n";
        h += "</ul>\n";
    }
    if (!in.chronologyReport.empty()) {
        h += "<h2>Chronology from ring widths</h2>\n<pre>";
        for (const std::string& l : in.chronologyReport) h += escaped(l) + "\n";
        h += "</pre>\n";
    }
    return h + "</body>\n</html>\n";
}

}  // namespace arbolab

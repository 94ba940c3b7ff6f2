#include "report/report_page.hpp"

#include <cmath>

#include "platform/number_text.hpp"
#include "run/parameter_table.hpp"

namespace arbolab {
namespace {

std::string num(double v, int decimals) { return std::isnan(v) ? std::string("-") : fixed(v, 0, decimals); }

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

std::string row(std::initializer_list<std::string> cells, bool head = false) {
    std::string out = "<tr>";
    for (const std::string& c : cells) out += (head ? "<th>" : "<td>") + escaped(c) + (head ? "</th>" : "</td>");
    return out + "</tr>\n";
}

}  // namespace

std::string reportHtml(const ReportInputs& in, const std::vector<std::pair<std::string, std::string>>& svgs) {
    const CalibrationResult* c = in.calibration;
    std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Arbolab site report</title>\n"
                    "<style>body{font-family:'DejaVu Sans',sans-serif;max-width:190mm;margin:auto;font-size:10pt}"
                    "table{border-collapse:collapse;margin:4pt 0}td,th{border:1px solid #bbb;padding:2pt 6pt;text-align:left}"
                    "figure{margin:10pt 0}figure svg{width:100%;height:auto}pre{font-size:9pt}</style>\n</head>\n<body>\n";
    h += "<h1>Site report</h1>\n<h2>Inputs</h2>\n<table>\n";
    h += row({"parameter file", in.inputs.parameters});
    h += row({"climate", in.inputs.climate + (in.climateKind.empty() ? "" : " (" + in.climateKind + ")")});
    h += row({"chronology", in.inputs.chronology + (in.chronologyKind.empty() ? "" : " (" + in.chronologyKind + ")")});
    h += row({"latitude", in.inputs.latitude});
    h += row({"last year", in.inputs.endYear});
    h += row({"soil melting", in.soilMelting ? "on" : "off"});
    h += row({"mean of total integral growth rates", in.meanRates ? "on" : "off"});
    h += row({"yearly result table", in.tablePath});
    h += row({"daily protocol", in.protocolPath});
    h += "</table>\n<h2>Statistics</h2>\n<table>\n";
    if (c) {
        h += row({"", "r calibration", "r verification", "synchronicity calibration", "synchronicity verification", "RE", "CE"}, true);
        for (const auto& [name, s] : {std::pair{"starting set", &c->start}, {"best set", &c->best}})
            h += row({name, num(s->calibration.r, 3), num(s->verification.r, 3), num(s->calibration.synch, 1),
                      num(s->verification.synch, 1), num(s->RE, 3), num(s->CE, 3)});
        h += "</table>\n<p>Calibration years " + escaped(period(c->calibration)) +
             (c->verification ? ", verification years " + escaped(period(*c->verification)) : std::string(", no verification")) +
             "; " + std::to_string(c->runs) + " runs.";
        if (c->overfitted) h += " <strong>Overfitted:</strong> the verification r is significantly below the calibration r.";
        h += " RE or CE at or below 0 means no skill.</p>\n";
        if (!std::isnan(c->expectedVerificationR))
            h += "<p><strong>Expected verification r " + num(c->expectedVerificationR, 3) + "</strong> (n = " +
                 std::to_string(c->calibration.years()) + ", p = " + num(c->expectedP, 3) + "): " + std::to_string(c->folds) +
                 "-fold cross-validation of the method " + escaped(c->method) + " over the calibration years, the figure to quote." +
                 (c->keptStart ? " The fitted sets did not beat the starting set there, so the starting set was kept." : "") + "</p>\n";
    } else {
        h += row({"", "r", "synchronicity"}, true);
        h += row({"the run, all years", num(in.r, 3), num(in.synch, 0)});
        h += "</table>\n";
    }
    h += "<p>The run over all its years: r = " + num(in.r, 3) + ", synchronicity " + num(in.synch, 0) + " %.</p>\n";
    if (c) {
        h += "<h2>Parameters</h2>\n<table>\n" + row({"parameter", "start", "best", "range", "identifiable"}, true);
        for (const ParameterResult& p : c->parameters)
            h += row({p.key + " " + parameterLabel(describeParameter(p.key)), formatGeneral(p.start, 6, '.'), formatGeneral(p.best, 6, '.'),
                      formatGeneral(p.low, 6, '.') + " \u2013 " + formatGeneral(p.high, 6, '.'), p.identifiable ? "yes" : "no"});
        h += "</table>\n<p>Range: the values among all sets tried whose calibration r is not significantly below the best "
             "(one-sided test at 5 % of two correlations with the same chronology, Meng, Rosenthal and Rubin 1992).</p>\n";
    }
    h += "<h2>Figures</h2>\n";
    for (const auto& [name, svg] : svgs) {
        const std::size_t start = svg.find("<svg");
        h += "<figure id=\"" + escaped(name) + "\">\n" + (start == std::string::npos ? std::string() : svg.substr(start)) +
             "\n<figcaption>" + escaped(name) + ".svg, " + escaped(name) + ".pdf</figcaption>\n</figure>\n";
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

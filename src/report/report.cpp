#include "report/report.hpp"

#include <algorithm>
#include <cmath>

#include "io/csv_table.hpp"
#include "chronology/chronology_builder.hpp"
#include "platform/run_state.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {
namespace {

constexpr Rgb BLACK{0, 0, 0}, GREY{150, 150, 150}, OBSERVED{128, 0, 0}, SIMULATED{0, 0, 128},
    TEMPERATURE{204, 85, 0}, WATER{0, 114, 178}, CALIBRATION{70, 130, 180}, VERIFICATION{230, 159, 0},
    START{0, 140, 60};

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A number as the run wrote it, with either decimal separator.
double number(std::string_view token, const char* file, int line) {
    std::string text(token);
    std::replace(text.begin(), text.end(), ',', '.');
    const std::optional<double> v = parseRealToken(text);
    if (!v) throw InputError(std::string("The ") + file + ", line " + std::to_string(line) + ": \"" + text + "\" is not a number");
    return *v;
}

std::string num(double v, int decimals) { return std::isnan(v) ? std::string("-") : fixed(v, 0, decimals); }

// --- drawing helpers -------------------------------------------------------

struct Frame {
    double left, top, right, bottom;
};
struct Range {
    double lo, hi;
};
double mapX(const Frame& f, Range r, double v) { return f.left + (v - r.lo) / (r.hi - r.lo) * (f.right - f.left); }
double mapY(const Frame& f, Range r, double v) { return f.bottom - (v - r.lo) / (r.hi - r.lo) * (f.bottom - f.top); }

// Steps of 1, 2 or 5 times a power of ten, about `count` of them.
double niceStep(Range r, int count) {
    const double raw = (r.hi - r.lo) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}
int decimalsOf(double step) { return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

Range padded(double lo, double hi) {
    if (!(hi > lo)) return {lo - 1, hi + 1};
    const double pad = (hi - lo) * 0.06;
    return {lo - pad, hi + pad};
}

void text(Figure& f, double x, double y, std::string s, double points = 7, Figure::Anchor anchor = Figure::Anchor::Left,
          bool vertical = false, bool bold = false) {
    f.texts.push_back({x, y, std::move(s), points, anchor, vertical, bold});
}
void line(Figure& f, Points points, Rgb colour, double width = 0.25, bool dashed = false) {
    f.lines.push_back({std::move(points), colour, width, dashed});
}

// Axes on the left and the bottom with ticks, tick labels and titles.
void axes(Figure& f, const Frame& fr, Range x, Range y, const std::string& xTitle, const std::string& yTitle,
          int xCount = 8, int yCount = 5) {
    line(f, {{fr.left, fr.top}, {fr.left, fr.bottom}, {fr.right, fr.bottom}}, BLACK, 0.3);
    const double xs = niceStep(x, xCount), ys = niceStep(y, yCount);
    for (double v = std::ceil(x.lo / xs) * xs; v <= x.hi + 1e-9; v += xs) {
        const double px = mapX(fr, x, v);
        line(f, {{px, fr.bottom}, {px, fr.bottom + 1.2}}, BLACK, 0.25);
        text(f, px, fr.bottom + 4.2, num(std::abs(v) < xs / 1e6 ? 0 : v, decimalsOf(xs)), 7, Figure::Anchor::Centre);
    }
    for (double v = std::ceil(y.lo / ys) * ys; v <= y.hi + 1e-9; v += ys) {
        const double py = mapY(fr, y, v);
        line(f, {{fr.left - 1.2, py}, {fr.left, py}}, BLACK, 0.25);
        text(f, fr.left - 2, py + 1.2, num(std::abs(v) < ys / 1e6 ? 0 : v, decimalsOf(ys)), 7, Figure::Anchor::Right);
    }
    text(f, (fr.left + fr.right) / 2, fr.bottom + 9, xTitle, 8, Figure::Anchor::Centre);
    text(f, fr.left - 11, (fr.top + fr.bottom) / 2, yTitle, 8, Figure::Anchor::Centre, true);
}

void legendLine(Figure& f, double x, double y, Rgb c, const std::string& label, bool dashed = false) {
    line(f, {{x, y - 1}, {x + 6, y - 1}}, c, 0.6, dashed);
    text(f, x + 8, y, label, 7);
}
void legendBox(Figure& f, double x, double y, Rgb c, const std::string& label) {
    f.boxes.push_back({x, y - 2.6, 6, 3, c, 0.25});
    text(f, x + 8, y, label, 7);
}

// A figure 17 cm wide with its title.
Figure titled(const char* name, double height, const std::string& title) {
    Figure f;
    f.name = name;
    f.width = 170;
    f.height = height;
    text(f, 85, 7, title, 10, Figure::Anchor::Centre, false, true);
    return f;
}

std::string period(YearRange r) { return yearRangeText(r, "\u2013"); }

// --- the figures -------------------------------------------------------------

Figure chronologyFigure(const ReportInputs& in, const RunResults& res) {
    const auto& ys = res.years;
    Figure f = titled("chronology", 100, "Observed and simulated tree-ring index, " + std::to_string(ys.front().year) + "\u2013" +
                                            std::to_string(ys.back().year));
    const Frame fr{22, 34, 164, 84};
    double lo = ys.front().crn, hi = lo;
    for (const YearRow& y : ys) lo = std::min({lo, y.crn, y.model}), hi = std::max({hi, y.crn, y.model});
    const Range x{ys.front().year - 0.5, ys.back().year + 0.5}, y = padded(lo, hi);
    const CalibrationResult* c = in.calibration;
    if (c) {
        auto shade = [&](YearRange r, Rgb colour) {
            const double a = mapX(fr, x, std::max(x.lo, r.first - 0.5)), b = mapX(fr, x, std::min(x.hi, r.last + 0.5));
            f.boxes.push_back({a, fr.top, b - a, fr.bottom - fr.top, colour, 0.18});
        };
        shade(c->calibration, CALIBRATION);
        if (c->verification) shade(*c->verification, VERIFICATION);
    }
    axes(f, fr, x, y, "year", "index (dimensionless)");
    Points observed, simulated;
    for (const YearRow& r : ys) {
        observed.emplace_back(mapX(fr, x, r.year), mapY(fr, y, r.crn));
        simulated.emplace_back(mapX(fr, x, r.year), mapY(fr, y, r.model));
    }
    line(f, observed, OBSERVED, 0.45);
    line(f, simulated, SIMULATED, 0.45);
    legendLine(f, 22, 14, OBSERVED, "observed chronology");
    std::string stats = "simulated: r = " + num(in.r, 3) + ", synchronicity " + num(in.synch, 0) + " %";
    if (c) {
        stats += "; calibration r = " + num(c->best.calibration.r, 3);
        if (c->verification) stats += ", verification r = " + num(c->best.verification.r, 3) + ", RE = " + num(c->best.RE, 2) +
                                      ", CE = " + num(c->best.CE, 2);
    }
    legendLine(f, 22, 19, SIMULATED, stats);
    if (c) {
        legendBox(f, 22, 25, CALIBRATION, "calibration years " + period(c->calibration));
        if (c->verification) legendBox(f, 90, 25, VERIFICATION, "verification years " + period(*c->verification));
    }
    return f;
}

Figure scatterFigure(const ReportInputs& in, const RunResults& res) {
    Figure f = titled("scatter", 125, "Simulated against observed index");
    const Frame fr{45, 20, 135, 110};
    double lo = res.years.front().crn, hi = lo, ylo = res.years.front().model, yhi = ylo;
    for (const YearRow& r : res.years) lo = std::min(lo, r.crn), hi = std::max(hi, r.crn), ylo = std::min(ylo, r.model), yhi = std::max(yhi, r.model);
    const Range x = padded(lo, hi), y = padded(ylo, yhi);
    axes(f, fr, x, y, "observed index", "simulated index", 6, 6);
    double mx = 0, my = 0;
    for (const YearRow& r : res.years) {
        f.dots.push_back({mapX(fr, x, r.crn), mapY(fr, y, r.model), 0.7, SIMULATED});
        mx += r.crn, my += r.model;
    }
    const double n = static_cast<double>(res.years.size());
    mx /= n, my /= n;
    double sxy = 0, sxx = 0;
    for (const YearRow& r : res.years) sxy += (r.crn - mx) * (r.model - my), sxx += (r.crn - mx) * (r.crn - mx);
    const double b = sxx > 0 ? sxy / sxx : 0, a = my - b * mx;
    // The least-squares line within the plot.
    Points fit;
    for (const double v : {x.lo, x.hi}) fit.emplace_back(mapX(fr, x, v), mapY(fr, y, std::clamp(a + b * v, y.lo, y.hi)));
    line(f, fit, BLACK, 0.35, true);
    text(f, fr.left + 3, fr.top + 4, "r = " + num(in.r, 3) + ", n = " + std::to_string(res.years.size()), 8);
    text(f, fr.left + 3, fr.top + 8.5, "least squares: simulated = " + num(a, 3) + (b < 0 ? " \u2212 " : " + ") + num(std::abs(b), 3) + " \u00d7 observed", 7);
    return f;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const std::size_t i = static_cast<std::size_t>(at);
    return i + 1 < v.size() ? v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

Figure seasonsFigure(const ReportInputs& in, const RunResults& res) {
    Figure f = titled("seasons", 205, "Daily growth rates limited by temperature and by soil water");
    const Range days{0, 367}, rate{0, 1.05}, share{0, 1};
    legendLine(f, 24, 14, TEMPERATURE, "limited by temperature");
    legendLine(f, 80, 14, WATER, "limited by soil water");

    // All years: mean and 10-90 % band, each year's season start and end.
    const Frame a{24, 26, 164, 76};
    text(f, a.left, a.top - 3, "All " + std::to_string(res.days.size()) + " years: mean, 10\u201390 % band; ticks: each year's growth start and end", 7.5);
    axes(f, a, days, rate, "day of year", "growth rate");
    for (const bool water : {false, true}) {
        Points mean, upper, lower;
        for (int d = 1; d <= 366; ++d) {
            std::vector<double> v;
            for (const YearDays& y : res.days)
                if (static_cast<int>(y.water.size()) >= d) v.push_back(water ? y.water[static_cast<std::size_t>(d - 1)] : y.temperature[static_cast<std::size_t>(d - 1)]);
            if (v.empty()) continue;
            double m = 0;
            for (const double x : v) m += x;
            m /= static_cast<double>(v.size());
            mean.emplace_back(mapX(a, days, d), mapY(a, rate, m));
            upper.emplace_back(mapX(a, days, d), mapY(a, rate, quantile(v, 0.9)));
            lower.emplace_back(mapX(a, days, d), mapY(a, rate, quantile(v, 0.1)));
        }
        Points outline = upper;
        outline.insert(outline.end(), lower.rbegin(), lower.rend());
        f.areas.push_back({outline, water ? WATER : TEMPERATURE, 0.2});
        line(f, mean, water ? WATER : TEMPERATURE, 0.5);
    }
    for (const YearRow& y : res.years) {
        if (y.begin > 0) line(f, {{mapX(a, days, y.begin), a.top}, {mapX(a, days, y.begin), a.top + 2.5}}, START, 0.25);
        if (y.end > 0) line(f, {{mapX(a, days, y.end), a.top}, {mapX(a, days, y.end), a.top + 2.5}}, OBSERVED, 0.25);
    }

    // One year: the chosen one, or the one the model missed most.
    const YearRow* chosen = nullptr;
    if (in.year) {
        for (const YearRow& y : res.years)
            if (y.year == *in.year) chosen = &y;
        if (!chosen) throw InputError("The year " + std::to_string(*in.year) + " is not among the run's years");
    } else {
        for (const YearRow& y : res.years)
            if (!chosen || std::abs(y.nmod - y.ncrn) > std::abs(chosen->nmod - chosen->ncrn)) chosen = &y;
    }
    const Frame b{24, 98, 164, 148};
    text(f, b.left, b.top - 3, "The year " + std::to_string(chosen->year) + (in.year ? "" : " (largest misfit)") +
                                   "; dashed: its growth start and end", 7.5);
    axes(f, b, days, rate, "day of year", "growth rate");
    for (const YearDays& y : res.days) {
        if (y.year != chosen->year) continue;
        for (const bool water : {false, true}) {
            Points p;
            const std::vector<double>& v = water ? y.water : y.temperature;
            for (std::size_t d = 0; d < v.size(); ++d) p.emplace_back(mapX(b, days, static_cast<double>(d + 1)), mapY(b, rate, v[d]));
            line(f, p, water ? WATER : TEMPERATURE, 0.5);
        }
    }
    for (const int day : {chosen->begin, chosen->end})
        if (day > 0) line(f, {{mapX(b, days, day), b.top}, {mapX(b, days, day), b.bottom}}, BLACK, 0.3, true);

    // Which factor is the lower, day by day, as a share of the years.
    const Frame c{24, 170, 164, 190};
    text(f, c.left, c.top - 3, "Share of years in which each factor limits growth", 7.5);
    axes(f, c, days, share, "day of year", "share", 8, 2);
    for (const bool water : {false, true}) {
        Points p;
        for (int d = 1; d <= 366; ++d) {
            int limited = 0, counted = 0;
            for (const YearDays& y : res.days) {
                if (static_cast<int>(y.water.size()) < d) continue;
                ++counted;
                const double w = y.water[static_cast<std::size_t>(d - 1)], t = y.temperature[static_cast<std::size_t>(d - 1)];
                limited += water ? w < t : t < w;
            }
            if (counted) p.emplace_back(mapX(c, days, d), mapY(c, share, static_cast<double>(limited) / counted));
        }
        line(f, p, water ? WATER : TEMPERATURE, 0.5);
    }
    return f;
}

Figure parametersFigure(const CalibrationResult& c) {
    std::vector<const ParameterResult*> order;
    for (const ParameterResult& p : c.parameters)
        if (p.identifiable) order.push_back(&p);
    const std::size_t identifiable = order.size();
    for (const ParameterResult& p : c.parameters)
        if (!p.identifiable) order.push_back(&p);
    Figure f = titled("parameters", 30 + 7.0 * static_cast<double>(order.size()) + (identifiable < order.size() ? 9 : 0),
                      "Fitted parameters on their trackbar's span");
    text(f, 8, 15, "dot: best value; bar: values of sets not significantly worse than the best (one-sided Fisher z, 5 %)", 7);
    double y = 24;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ParameterResult& p = *order[i];
        if (i == identifiable) {
            y += 3;
            text(f, 8, y, "Not identifiable: the data cannot pin these down", 7.5, Figure::Anchor::Left, false, true);
            y += 6;
        }
        const bool pinned = p.identifiable;
        const Range span{std::min(p.spanLow, p.spanHigh), std::max(p.spanLow, p.spanHigh)};
        const Frame row{40, y - 2, 140, y};
        auto at = [&](double v) { return span.hi > span.lo ? mapX(row, span, v) : row.left; };
        text(f, 8, y, p.key, 8, Figure::Anchor::Left, false, true);
        text(f, 38, y, formatGeneral(span.lo, 5, '.'), 6.5, Figure::Anchor::Right);
        text(f, 142, y, formatGeneral(span.hi, 5, '.'), 6.5);
        line(f, {{row.left, y - 1}, {row.right, y - 1}}, GREY, 0.3);
        line(f, {{at(std::min(p.low, p.high)), y - 1}, {at(std::max(p.low, p.high)), y - 1}}, pinned ? SIMULATED : GREY, 1.6);
        f.dots.push_back({at(p.best), y - 1, 1.1, pinned ? OBSERVED : Rgb{90, 90, 90}});
        text(f, 166, y, formatGeneral(p.best, 5, '.'), 7, Figure::Anchor::Right);
        y += 7;
    }
    return f;
}

// --- the page ----------------------------------------------------------------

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

ReportInputs reportInputsOf(const PreparedSite& site, const GrowthFiles& files, const RunState& st,
                            const CalibrationResult* calibration) {
    ReportInputs in;
    in.inputs = site.inputs;
    in.climateKind = site.climateKind;
    in.chronologyKind = site.chronologyKind;
    in.soilMelting = st.K1 == 1;
    in.meanRates = st.MEAN_RATES == 1;
    in.r = st.C_COEF;
    in.synch = st.SYNCH;
    in.tablePath = files.resultFile;
    in.protocolPath = files.protocolFile;
    in.tableText = readWholeFile(files.resultFile);
    in.protocolText = readWholeFile(files.protocolFile);
    in.calibration = calibration;
    in.gaps = site.gaps;
    if (site.chronologyReport) in.chronologyReport = reportLines(*site.chronologyReport);
    return in;
}

RunResults readRunResults(std::string_view table, std::string_view protocol) {
    RunResults out;
    LineReader lines(table);
    while (const std::optional<std::string_view> l = lines.next()) {
        if (lines.number() <= 2) continue;  // the title and the column names
        const std::vector<std::string_view> t = tokens(*l);
        if (t.empty()) continue;
        if (t.size() != 13) throw InputError("The result table, line " + std::to_string(lines.number()) + ": 13 columns expected");
        const int n = lines.number();
        out.years.push_back({static_cast<int>(number(t[0], "result table", n)), number(t[1], "result table", n),
                             number(t[2], "result table", n), number(t[3], "result table", n), number(t[4], "result table", n),
                             static_cast<int>(number(t[6], "result table", n)), static_cast<int>(number(t[7], "result table", n))});
    }
    LineReader days(protocol);
    while (const std::optional<std::string_view> l = days.next()) {
        if (days.number() == 1) continue;  // the column names
        const std::vector<std::string_view> t = tokens(*l);
        if (t.empty()) continue;
        if (t.size() != 15) throw InputError("The daily protocol, line " + std::to_string(days.number()) + ": 15 columns expected");
        const int n = days.number();
        const int year = static_cast<int>(number(t[0], "daily protocol", n));
        if (out.days.empty() || out.days.back().year != year) out.days.push_back({year, {}, {}});
        out.days.back().water.push_back(number(t[9], "daily protocol", n));
        out.days.back().temperature.push_back(number(t[10], "daily protocol", n));
    }
    if (out.years.size() < 2 || out.days.empty()) throw InputError("The result files hold fewer than two years: nothing to draw");
    return out;
}

std::vector<Figure> reportFigures(const ReportInputs& in, const RunResults& results) {
    std::vector<Figure> figures{chronologyFigure(in, results), scatterFigure(in, results), seasonsFigure(in, results)};
    if (in.calibration) figures.push_back(parametersFigure(*in.calibration));
    return figures;
}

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
        h += "</p>\n";
    } else {
        h += row({"", "r", "synchronicity"}, true);
        h += row({"the run, all years", num(in.r, 3), num(in.synch, 0)});
        h += "</table>\n";
    }
    h += "<p>The run over all its years: r = " + num(in.r, 3) + ", synchronicity " + num(in.synch, 0) + " %.</p>\n";
    if (c) {
        h += "<h2>Parameters</h2>\n<table>\n" + row({"parameter", "start", "best", "range", "identifiable"}, true);
        for (const ParameterResult& p : c->parameters)
            h += row({p.key, formatGeneral(p.start, 6, '.'), formatGeneral(p.best, 6, '.'),
                      formatGeneral(p.low, 6, '.') + " \u2013 " + formatGeneral(p.high, 6, '.'), p.identifiable ? "yes" : "no"});
        h += "</table>\n<p>Range: the values among all sets tried whose calibration r is not significantly below the best "
             "(one-sided test of the Fisher-z difference at 5 %).</p>\n";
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

std::vector<std::string> writeReport(const std::string& dir, const ReportInputs& in, FigureRenderer render) {
    const RunResults results = readRunResults(in.tableText, in.protocolText);
    if (!createDirectories(dir)) throw InputOutputError("Cannot create folder \"" + dir + "\"");
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> svgs;
    for (const Figure& f : reportFigures(in, results)) {
        std::string svg = render(f, FigureFormat::Svg);
        writeFileAtomically(base + f.name + ".svg", svg);
        writeFileAtomically(base + f.name + ".pdf", render(f, FigureFormat::Pdf));
        paths.push_back(base + f.name + ".svg");
        paths.push_back(base + f.name + ".pdf");
        svgs.emplace_back(f.name, std::move(svg));
    }
    writeFileAtomically(base + "report.html", reportHtml(in, svgs));
    paths.push_back(base + "report.html");
    return paths;
}

}  // namespace arbolab

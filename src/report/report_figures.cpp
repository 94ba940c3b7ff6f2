#include "report/report_figures.hpp"

#include <algorithm>
#include <cmath>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "plots/chart.hpp"

namespace arbolab {
namespace {

constexpr Rgb GREY{150, 150, 150}, OBSERVED{128, 0, 0}, SIMULATED{0, 0, 128}, TEMPERATURE{204, 85, 0},
    WATER{0, 114, 178}, CALIBRATION{70, 130, 180}, VERIFICATION{230, 159, 0}, START{0, 140, 60};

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
    std::string stats = "simulated: r = " + chartNumber(in.r, 3) + ", synchronicity " + chartNumber(in.synch, 0) + " %";
    if (c) {
        stats += "; calibration r = " + chartNumber(c->best.calibration.r, 3);
        if (c->verification) stats += ", verification r = " + chartNumber(c->best.verification.r, 3) + ", RE = " + chartNumber(c->best.RE, 2) +
                                      ", CE = " + chartNumber(c->best.CE, 2);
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
    text(f, fr.left + 3, fr.top + 4, "r = " + chartNumber(in.r, 3) + ", n = " + std::to_string(res.years.size()), 8);
    text(f, fr.left + 3, fr.top + 8.5, "least squares: simulated = " + chartNumber(a, 3) + (b < 0 ? " \u2212 " : " + ") + chartNumber(std::abs(b), 3) + " \u00d7 observed", 7);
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

}  // namespace

std::vector<Figure> reportFigures(const ReportInputs& in, const RunResults& results) {
    std::vector<Figure> figures{chronologyFigure(in, results), scatterFigure(in, results), seasonsFigure(in, results)};
    if (in.calibration) figures.push_back(parametersFigure(*in.calibration));
    return figures;
}

}  // namespace arbolab

#include "report/report_figures.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/sample_statistics.hpp"
#include "plots/chart.hpp"
#include "report/seasons.hpp"
#include "run/parameter_table.hpp"

namespace arbolab {
namespace {

constexpr Rgb GREY{150, 150, 150}, OBSERVED{128, 0, 0}, SIMULATED{0, 0, 128}, TEMPERATURE{204, 85, 0},
    WATER{0, 114, 178}, CALIBRATION{70, 130, 180}, VERIFICATION{230, 159, 0}, START{0, 140, 60},
    WEAK_SIGNAL{200, 60, 60}, TOO_WET{120, 60, 170};

// The expressed population signal a chronology of n series with mean
// inter-series correlation rbar carries (Wigley, Briffa & Jones 1984).
double eps(int n, double rbar) { return n * rbar / (1 + (n - 1) * rbar); }
constexpr double EPS_THRESHOLD = 0.85;  // Wigley, Briffa & Jones 1984

std::string period(YearRange r) { return yearRangeText(r, "\u2013"); }

// "p = 0.023", "p < 0.001", "p = –" where undefined.
std::string pText(double p) {
    if (std::isnan(p)) return "p = \u2013";
    if (p < 0.001) return "p < 0.001";
    return "p = " + fixed(p, 0, 3);
}

// "r = 0.582 (n = 50, p < 0.001)"
std::string rText(double r, int n) {
    if (std::isnan(r)) return "r undefined (n = " + std::to_string(n) + ")";
    return "r = " + chartNumber(r, 3) + " (n = " + std::to_string(n) + ", " + pText(correlationP(r, n)) + ")";
}

bool within(const std::optional<YearRange>& r, int year) { return r && year >= r->first && year <= r->last; }

// --- the chronology, with its sample depth beneath ------------------------------

Figure chronologyFigure(const ReportInputs& in, const RunResults& res) {
    const auto& ys = res.years;
    const int n = static_cast<int>(ys.size());
    const CalibrationResult* c = in.calibration;
    // The sample depth of the run's years, where the chronology gives it.
    std::vector<std::pair<int, int>> depth;
    for (std::size_t i = 0; i < in.depthYears.size() && i < in.depth.size(); ++i)
        if (in.depthYears[i] >= ys.front().year && in.depthYears[i] <= ys.back().year) depth.emplace_back(in.depthYears[i], in.depth[i]);
    const bool depthPanel = !depth.empty();
    // The other chronology of the same ring widths, over the run's years.
    std::vector<std::pair<int, double>> beside;
    for (std::size_t i = 0; i < in.sideBySide.years.size(); ++i)
        if (in.sideBySide.years[i] >= ys.front().year && in.sideBySide.years[i] <= ys.back().year)
            beside.emplace_back(in.sideBySide.years[i], in.sideBySide.index[i]);
    const bool curvePanel = in.regionalCurve.size() >= 2;
    const std::string besideKind = in.observedKind.rfind("residual", 0) == 0 ? "standard" : "residual";

    std::string caption = "Observed chronology (maroon) and simulated index (navy), " + std::to_string(ys.front().year) + "\u2013" +
                          std::to_string(ys.back().year) + ". r: Pearson correlation over the years named, with its two-sided p "
                          "(Student's t, years taken as independent); synchronicity: the share of year-to-year steps in which both "
                          "series move the same way.";
    if (c) caption += " Shading: calibration and verification years. RE and CE of the index rescaled over the calibration years.";
    // The posterior's index, in the chronology's units: the likelihood
    // compares both standardised over the calibration years, so its z
    // values are put back on the chronology's mean and deviation there.
    const bool band = c && !c->predictive.years.empty();
    double crnMean = 0, crnSd = 1;
    if (band) {
        std::vector<double> cal;
        for (const YearRow& r : ys)
            if (within(c->calibration, r.year)) cal.push_back(r.crn);
        double ss = 0;
        for (double v : cal) crnMean += v / static_cast<double>(cal.size());
        for (double v : cal) ss += (v - crnMean) * (v - crnMean);
        crnSd = cal.size() > 1 ? std::sqrt(ss / static_cast<double>(cal.size() - 1)) : 1;
        caption += " Navy shading: the posterior's 90 % bands (" + std::to_string(c->predictive.draws) +
                   " draws, 5 and 95 % quantiles), the darker that of the index's mean (the parameters' uncertainty), the "
                   "lighter that of a chronology value (with the AR(1) noise); dashed: the posterior-predictive mean; each "
                   "rescaled to the chronology's mean and deviation over the calibration years.";
    }
    const auto onChronology = [&](double z) { return crnMean + crnSd * z; };
    if (!beside.empty())
        caption += " Grey: the " + besideKind + " chronology of the same ring widths, beside the " + in.observedKind +
                   " one the run is compared with (the residual: each series prewhitened by its AR model of least AIC, "
                   "Cook 1985).";
    if (depthPanel) {
        caption += " Lower panel: the number of series in each year";
        if (!std::isnan(in.rbar))
            caption += "; red where the expressed population signal at that depth, from rbar = " + chartNumber(in.rbar, 3) +
                       ", falls below 0.85 (Wigley, Briffa & Jones 1984)";
        caption += ".";
    }
    if (curvePanel)
        caption += " Bottom panel: the regional curve of the RCS (Briffa et al. 1992; Esper et al. 2003), the width every "
                   "series is divided by at each cambial age.";
    const double height = (depthPanel ? 124 : 104) + (curvePanel ? 40 : 0);
    Figure f = titled("chronology", height,
                      "Observed and simulated tree-ring index, " + std::to_string(ys.front().year) + "\u2013" + std::to_string(ys.back().year),
                      caption);

    // Legend in one row, the statistics beneath it, one line each.
    legendLine(f, 22, 6, OBSERVED, "observed chronology");
    legendLine(f, 64, 6, SIMULATED, "simulated index");
    if (c) {
        legendBox(f, 102, 6, CALIBRATION, "calibration years");
        if (c->verification) legendBox(f, 138, 6, VERIFICATION, "verification years");
    }
    double sy = 12;
    auto statLine = [&](const std::string& s) {
        text(f, 22, sy, s, 7);
        sy += 4.3;
    };
    statLine("all years: " + rText(in.r, n) + ", synchronicity " + chartNumber(in.synch, 0) + " %");
    if (c) {
        statLine("calibration " + period(c->calibration) + ": " + rText(c->best.calibration.r, c->best.calibration.years));
        if (c->verification)
            statLine("verification " + period(*c->verification) + ": " + rText(c->best.verification.r, c->best.verification.years) +
                     ", RE = " + chartNumber(c->best.RE, 2) + ", CE = " + chartNumber(c->best.CE, 2));
    }
    if (band) {
        const PosteriorPredictive& q = c->predictive;
        legendBox(f, 22, sy, SIMULATED, "posterior 90 % bands; dashed: predictive mean, r = " + chartNumber(q.calibrationR, 3) +
                                            " calibration" +
                                            (std::isnan(q.verificationR) ? std::string()
                                                                         : ", " + chartNumber(q.verificationR, 3) + " verification"));
        sy += 4.3;
    }
    if (!beside.empty()) {
        legendLine(f, 22, sy, GREY, besideKind + " chronology of the same ring widths, not compared; the observed one: " +
                                        in.observedKind);
        sy += 4.3;
    }

    const Frame fr{22, sy + 3, 164, depthPanel ? 84.0 : 90.0};
    double lo = ys.front().crn, hi = lo;
    for (const YearRow& y : ys) lo = std::min({lo, y.crn, y.model}), hi = std::max({hi, y.crn, y.model});
    for (const auto& [year, v] : beside) lo = std::min(lo, v), hi = std::max(hi, v);
    if (band)
        for (const PredictiveYear& p : c->predictive.years)
            if (p.year >= ys.front().year && p.year <= ys.back().year)
                lo = std::min(lo, onChronology(p.low)), hi = std::max(hi, onChronology(p.high));
    const Range x{ys.front().year - 0.5, ys.back().year + 0.5}, y = padded(lo, hi);
    auto shade = [&](const Frame& panel, YearRange r, Rgb colour) {
        const double a = mapX(panel, x, std::max(x.lo, r.first - 0.5)), b = mapX(panel, x, std::min(x.hi, r.last + 0.5));
        f.boxes.push_back({a, panel.top, b - a, panel.bottom - panel.top, colour, 0.18});
    };
    if (c) {
        shade(fr, c->calibration, CALIBRATION);
        if (c->verification) shade(fr, *c->verification, VERIFICATION);
    }
    axes(f, fr, x, y, depthPanel ? "" : "year", "index (dimensionless)");
    Points observed, simulated;
    for (const YearRow& r : ys) {
        observed.emplace_back(mapX(fr, x, r.year), mapY(fr, y, r.crn));
        simulated.emplace_back(mapX(fr, x, r.year), mapY(fr, y, r.model));
    }
    if (!beside.empty()) {
        Points other;
        for (const auto& [year, v] : beside) other.emplace_back(mapX(fr, x, year), mapY(fr, y, v));
        line(f, other, GREY, 0.3);
    }
    if (band) {
        // Each band as one polygon: its upper edge left to right, its lower edge back.
        const auto area = [&](double PredictiveYear::*low, double PredictiveYear::*high, double opacity) {
            Points upper, lower;
            for (const PredictiveYear& p : c->predictive.years) {
                if (p.year < ys.front().year || p.year > ys.back().year) continue;
                upper.emplace_back(mapX(fr, x, p.year), mapY(fr, y, onChronology(p.*high)));
                lower.emplace_back(mapX(fr, x, p.year), mapY(fr, y, onChronology(p.*low)));
            }
            upper.insert(upper.end(), lower.rbegin(), lower.rend());
            if (upper.size() >= 4) f.areas.push_back({upper, SIMULATED, opacity});
        };
        area(&PredictiveYear::low, &PredictiveYear::high, 0.1);
        area(&PredictiveYear::meanLow, &PredictiveYear::meanHigh, 0.22);
        Points mean;
        for (const PredictiveYear& p : c->predictive.years)
            if (p.year >= ys.front().year && p.year <= ys.back().year)
                mean.emplace_back(mapX(fr, x, p.year), mapY(fr, y, onChronology(p.mean)));
        line(f, mean, SIMULATED, 0.3, true);
    }
    line(f, observed, OBSERVED, 0.45);
    line(f, simulated, SIMULATED, 0.45);

    if (depthPanel) {
        const Frame d{22, 90, 164, 110};
        int most = 1;
        for (const auto& [year, count] : depth) most = std::max(most, count);
        const Range dy{0, most * 1.08};
        for (const auto& [year, count] : depth) {
            const bool weak = !std::isnan(in.rbar) && eps(count, in.rbar) < EPS_THRESHOLD;
            const double a = mapX(d, x, year - 0.4), b = mapX(d, x, year + 0.4);
            f.boxes.push_back({a, mapY(d, dy, count), b - a, d.bottom - mapY(d, dy, count), weak ? WEAK_SIGNAL : GREY, 0.8});
        }
        axes(f, d, x, dy, "year", "series", 8, 2);
        text(f, d.right, d.top - 1.5, "sample depth" + std::string(std::isnan(in.rbar) ? "" : "; red: EPS < 0.85"), 6.5,
             Figure::Anchor::Right);
    }
    if (curvePanel) {
        const double top = (depthPanel ? 124 : 104) + 2;
        const Frame rc{22, top, 164, top + 26};
        double cLo = 0, cHi = 0;
        for (double v : in.regionalCurve)
            if (!std::isnan(v)) cLo = std::min(cLo, v), cHi = std::max(cHi, v);
        const Range ax{0.5, static_cast<double>(in.regionalCurve.size()) + 0.5}, ay = padded(std::min(0.0, cLo), cHi);
        axes(f, rc, ax, ay, "cambial age (years)", "width (mm)", 8, 3);
        Points curve;
        for (std::size_t a = 0; a < in.regionalCurve.size(); ++a)
            if (!std::isnan(in.regionalCurve[a])) curve.emplace_back(mapX(rc, ax, static_cast<double>(a) + 1.0), mapY(rc, ay, in.regionalCurve[a]));
        line(f, curve, OBSERVED, 0.45);
        text(f, rc.right, rc.top - 1.5, "regional curve (RCS)", 6.5, Figure::Anchor::Right);
    }
    return f;
}

// --- simulated against observed ----------------------------------------------------

Figure scatterFigure(const ReportInputs& in, const RunResults& res) {
    const CalibrationResult* c = in.calibration;
    const int n = static_cast<int>(res.years.size());
    std::string caption = "Simulated against observed index, one point per year, on the same scale: the dashed line is 1:1, "
                          "the solid one the least-squares line of simulated on observed over all years.";
    if (c) caption += " Filled: calibration years; open: verification years.";
    Figure f = titled("scatter", 96, "Simulated against observed index", caption);
    // Square, one scale for both: the 1:1 line is the diagonal. The texts
    // stand to its right, where no point can be.
    const Frame fr{26, 6, 106, 86};
    double lo = res.years.front().crn, hi = lo;
    for (const YearRow& r : res.years) lo = std::min({lo, r.crn, r.model}), hi = std::max({hi, r.crn, r.model});
    const Range s = padded(lo, hi);
    axes(f, fr, s, s, "observed index", "simulated index", 6, 6);
    line(f, {{mapX(fr, s, s.lo), mapY(fr, s, s.lo)}, {mapX(fr, s, s.hi), mapY(fr, s, s.hi)}}, GREY, 0.3, true);

    double mx = 0, my = 0;
    for (const YearRow& r : res.years) mx += r.crn, my += r.model;
    mx /= n, my /= n;
    double sxy = 0, sxx = 0;
    for (const YearRow& r : res.years) sxy += (r.crn - mx) * (r.model - my), sxx += (r.crn - mx) * (r.crn - mx);
    const double b = sxx > 0 ? sxy / sxx : 0, a = my - b * mx;
    // The least-squares line clipped to the square.
    Points fit;
    for (const double v : {s.lo, s.hi}) {
        const double yv = a + b * v;
        const double xv = yv < s.lo ? (b != 0 ? (s.lo - a) / b : v) : yv > s.hi ? (b != 0 ? (s.hi - a) / b : v) : v;
        fit.emplace_back(mapX(fr, s, xv), mapY(fr, s, std::clamp(a + b * xv, s.lo, s.hi)));
    }
    line(f, fit, BLACK, 0.35);

    for (const YearRow& r : res.years) {
        const double px = mapX(fr, s, r.crn), py = mapY(fr, s, r.model);
        if (!c) f.dots.push_back({px, py, 0.75, SIMULATED});
        else if (within(c->verification, r.year)) f.dots.push_back({px, py, 0.8, VERIFICATION, true});
        else f.dots.push_back({px, py, 0.75, within(c->calibration, r.year) ? CALIBRATION : GREY});
    }

    double ty = 10;
    const double tx = 114;
    auto say = [&](const std::string& t, double points = 7, bool bold = false) {
        text(f, tx, ty, t, points, Figure::Anchor::Left, false, bold);
        ty += points * 0.62;
    };
    say("all years", 7.5, true);
    say(std::isnan(in.r) ? "r undefined, n = " + std::to_string(n) : "r = " + chartNumber(in.r, 3) + ", n = " + std::to_string(n));
    say(pText(correlationP(in.r, n)) + " (two-sided)");
    say("critical r at 5 %: " + chartNumber(criticalCorrelation(n), 3));
    ty += 2;
    if (c) {
        auto part = [&](const char* name, const Agreement& g, Rgb colour, bool hollow) {
            f.dots.push_back({tx + 1, ty - 1, 0.8, colour, hollow});
            text(f, tx + 4, ty, name, 7);
            ty += 4.4;
            say(rText(g.r, g.years));
        };
        part("calibration years", c->best.calibration, CALIBRATION, false);
        if (c->verification) part("verification years", c->best.verification, VERIFICATION, true);
        ty += 2;
    }
    line(f, {{tx, ty - 1}, {tx + 6, ty - 1}}, BLACK, 0.35);
    text(f, tx + 8, ty, "least squares:", 7);
    ty += 4.4;
    say("simulated = " + chartNumber(a, 3) + (b < 0 ? " \u2212 " : " + ") + chartNumber(std::abs(b), 3) + " \u00d7 observed");
    ty += 1;
    line(f, {{tx, ty - 1}, {tx + 6, ty - 1}}, GREY, 0.3, true);
    text(f, tx + 8, ty, "1:1", 7);
    return f;
}

// --- the seasons --------------------------------------------------------------------

Figure seasonsFigure(const ReportInputs& in, const RunResults& res) {
    requireBreakpoints(in);
    const int years = static_cast<int>(res.days.size());
    const std::vector<SeasonDay> daily = seasonDays(res, in.w2, in.w3);
    const int common = static_cast<int>(daily.size());
    const std::string y1 = std::to_string(res.days.front().year), y2 = std::to_string(res.days.back().year);
    bool frozen = false;
    for (const SeasonDay& s : daily) frozen = frozen || s.frozenShare > 0;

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

    const std::string w2 = formatGeneral(in.w2, 5, '.'), w3 = formatGeneral(in.w3, 5, '.');
    Figure f = titled("seasons", 206, "Daily growth rates limited by temperature and by soil water",
                      "The model's relative daily growth rates (0\u20131) limited by temperature (orange) and by soil water (blue). "
                      "(a) Mean over the " + std::to_string(years) + " years " + y1 + "\u2013" + y2 +
                      " with the range of the middle 80 % of years (10th to 90th percentile); ticks at the top mark each year's "
                      "growth start (green) and end (maroon), for the years that have a growth start; days 1\u2013" + std::to_string(common) +
                      ", which every year has. (b) The year " + std::to_string(chosen->year) +
                      (in.year ? "" : ", the year the model missed most (largest difference of the standardised series)") +
                      (chosen->begin > 0 ? ", with its growth start and end dashed" : ", which has no growth start") +
                      ". (c) The share of the " + std::to_string(years) +
                      " years in which each factor is the lower of the two, day by day (where both are equal, neither), the soil "
                      "water split by the soil moisture: too dry below W2 = " + w2 + " (blue), too wet above W3 = " + w3 +
                      " v/vs (purple)" + (frozen ? ", and between them a root zone not yet thawed (grey)" : "") +
                      ". Month initials mark the months of a 365-day year.");
    const Range days{0, 367}, rate{0, 1.05}, share{0, 1};
    legendLine(f, 24, 6, TEMPERATURE, "limited by temperature");
    legendLine(f, 70, 6, WATER, "limited by soil water");
    line(f, {{116, 3.4}, {116, 6.4}}, START, 0.35);
    text(f, 118, 6, "growth start", 7);
    line(f, {{140, 3.4}, {140, 6.4}}, OBSERVED, 0.35);
    text(f, 142, 6, "growth end", 7);
    const std::string yTitle = "relative growth rate (0\u20131)";

    // (a) All years: mean and 10-90 % band over the days every year has.
    const Frame a{24, 18, 164, 66};
    text(f, a.left - 18, a.top - 3, "a", 9, Figure::Anchor::Left, false, true);
    text(f, a.left, a.top - 3, "all " + std::to_string(years) + " years, " + y1 + "\u2013" + y2 + ": mean and 10\u201390 % range", 7);
    axes(f, a, days, rate, "day of year", yTitle, 8, 5, 12.5);
    monthTicks(f, a, days);
    for (const bool water : {false, true}) {
        Points mean, upper, lower;
        for (const SeasonDay& s : daily) {
            mean.emplace_back(mapX(a, days, s.day), mapY(a, rate, water ? s.waterMean : s.temperatureMean));
            upper.emplace_back(mapX(a, days, s.day), mapY(a, rate, water ? s.waterP90 : s.temperatureP90));
            lower.emplace_back(mapX(a, days, s.day), mapY(a, rate, water ? s.waterP10 : s.temperatureP10));
        }
        Points outline = upper;
        outline.insert(outline.end(), lower.rbegin(), lower.rend());
        f.areas.push_back({outline, water ? WATER : TEMPERATURE, 0.2});
        line(f, mean, water ? WATER : TEMPERATURE, 0.5);
    }
    // A year without a growth start has no season: its end field (the
    // model's search for one, from day 14) marks nothing.
    for (const YearRow& y : res.years) {
        if (y.begin <= 0) continue;
        line(f, {{mapX(a, days, y.begin), a.top}, {mapX(a, days, y.begin), a.top + 2.5}}, START, 0.25);
        if (y.end > 0) line(f, {{mapX(a, days, y.end), a.top}, {mapX(a, days, y.end), a.top + 2.5}}, OBSERVED, 0.25);
    }

    // (b) One year, every day of it.
    const Frame b{24, 93, 164, 141};
    text(f, b.left - 18, b.top - 3, "b", 9, Figure::Anchor::Left, false, true);
    text(f, b.left, b.top - 3, "the year " + std::to_string(chosen->year) + (in.year ? "" : " (largest misfit)") +
                                   (chosen->begin > 0 ? "" : ": no growth start"), 7);
    axes(f, b, days, rate, "day of year", yTitle, 8, 5, 12.5);
    monthTicks(f, b, days);
    for (const YearDays& y : res.days) {
        if (y.year != chosen->year) continue;
        for (const bool water : {false, true}) {
            Points p;
            const std::vector<double>& v = water ? y.water : y.temperature;
            for (std::size_t d = 0; d < v.size(); ++d) p.emplace_back(mapX(b, days, static_cast<double>(d + 1)), mapY(b, rate, v[d]));
            line(f, p, water ? WATER : TEMPERATURE, 0.5);
        }
    }
    if (chosen->begin > 0) {
        line(f, {{mapX(b, days, chosen->begin), b.top}, {mapX(b, days, chosen->begin), b.bottom}}, START, 0.3, true);
        if (chosen->end > 0) line(f, {{mapX(b, days, chosen->end), b.top}, {mapX(b, days, chosen->end), b.bottom}}, OBSERVED, 0.3, true);
    }

    // (c) Which factor is the lower, day by day, as a share of the years;
    // the soil water as too dry and too wet.
    const Frame c{24, 168, 164, 188};
    text(f, c.left - 18, c.top - 3, "c", 9, Figure::Anchor::Left, false, true);
    text(f, c.left, c.top - 3, "share of the " + std::to_string(years) + " years each factor limits", 7);
    legendLine(f, 92, c.top - 3, WATER, "soil too dry");
    legendLine(f, 118, c.top - 3, TOO_WET, "soil too wet");
    if (frozen) legendLine(f, 144, c.top - 3, GREY, "soil frozen");
    axes(f, c, days, share, "day of year", "share of years", 8, 2, 12.5);
    monthTicks(f, c, days);
    const auto shareLine = [&](double SeasonDay::*member, Rgb colour) {
        Points p;
        for (const SeasonDay& s : daily) p.emplace_back(mapX(c, days, s.day), mapY(c, share, s.*member));
        line(f, p, colour, 0.5);
    };
    shareLine(&SeasonDay::temperatureShare, TEMPERATURE);
    shareLine(&SeasonDay::tooDryShare, WATER);
    shareLine(&SeasonDay::tooWetShare, TOO_WET);
    if (frozen) shareLine(&SeasonDay::frozenShare, GREY);
    return f;
}

// --- the fitted parameters --------------------------------------------------------------

Figure parametersFigure(const CalibrationResult& c) {
    std::vector<const ParameterResult*> order;
    for (const ParameterResult& p : c.parameters)
        if (p.identifiable) order.push_back(&p);
    const std::size_t identifiable = order.size();
    for (const ParameterResult& p : c.parameters)
        if (!p.identifiable) order.push_back(&p);
    const double rowHeight = 10;
    Figure f = titled("parameters", 20 + rowHeight * static_cast<double>(order.size()) + (identifiable < order.size() ? 9 : 0),
                      "Fitted parameters and the values the data cannot tell apart",
                      "Each free parameter on the whole range it may take (thin line, its ends labelled): the best value (dot, "
                      "its value at the right), the starting value (open circle) and the range of the values among all " +
                          std::to_string(c.setsNotWorse) +
                          " parameter sets whose calibration r is not significantly below the best (bar; one-sided test of the "
                          "Fisher-z difference at 5 %, n = " + std::to_string(c.best.calibration.years) +
                          " calibration years). Not identifiable: the bar covers more than half of the range, or the parameter "
                          "moved alone over its whole range changes r by less than 0.005.");
    // Legend.
    f.dots.push_back({9, 5, 1.1, OBSERVED});
    text(f, 12, 6, "best", 7);
    f.dots.push_back({25, 5, 1.6, START, true});
    text(f, 28, 6, "start", 7);
    line(f, {{42, 5}, {50, 5}}, SIMULATED, 1.6);
    text(f, 52, 6, "not significantly worse than the best", 7);
    line(f, {{106, 5}, {114, 5}}, GREY, 0.3);
    text(f, 116, 6, "whole range", 7);

    double y = 16;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ParameterResult& p = *order[i];
        if (i == identifiable) {
            y += 2;
            text(f, 8, y, "Not identifiable: the data cannot pin these down", 7.5, Figure::Anchor::Left, false, true);
            y += 7;
        }
        const bool pinned = p.identifiable;
        const ParameterDescription& d = describeParameter(p.key);
        const Range span{std::min(p.spanLow, p.spanHigh), std::max(p.spanLow, p.spanHigh)};
        const Frame row{40, y, 132, y + 4};
        const double bar = y + 3.5;
        auto at = [&](double v) { return span.hi > span.lo ? mapX(row, span, v) : row.left; };
        text(f, 8, y, p.key, 7.5, Figure::Anchor::Left, false, true);
        text(f, 20, y, parameterLabel(d), 7);
        text(f, 38, bar + 1, formatGeneral(span.lo, 5, '.'), 6.5, Figure::Anchor::Right);
        text(f, 134, bar + 1, formatGeneral(span.hi, 5, '.'), 6.5);
        line(f, {{row.left, bar}, {row.right, bar}}, GREY, 0.3);
        line(f, {{at(std::min(p.low, p.high)), bar}, {at(std::max(p.low, p.high)), bar}}, pinned ? SIMULATED : GREY, 1.6);
        f.dots.push_back({at(p.best), bar, 1.0, pinned ? OBSERVED : Rgb{90, 90, 90}});
        f.dots.push_back({at(p.start), bar, 1.6, START, true});  // a ring around the best where they meet
        text(f, 168, bar + 1, formatGeneral(p.best, 5, '.') + (d.unit == "1" ? "" : " " + std::string(d.unit)), 7,
             Figure::Anchor::Right);
        y += rowHeight;
    }
    return f;
}

}  // namespace

namespace {

// The date a figure's file carries, from its inputs, so that the same
// inputs give the same bytes: SOURCE_DATE_EPOCH where set (the convention
// of reproducible builds), else the last change of the newest input file.
long long inputsDate(const ReportInputs& in) {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"))
        if (const std::optional<std::int32_t> s = parseIntToken(epoch); s && *s >= 0) return *s;
    long long newest = -1;
    for (const InputFileRecord& f : in.provenance.files) {
        struct stat st {};
        if (::stat(f.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) newest = std::max<long long>(newest, st.st_mtime);
    }
    return newest;
}

}  // namespace

std::vector<Figure> reportFigures(const ReportInputs& in, const RunResults& results) {
    std::vector<Figure> figures{chronologyFigure(in, results), scatterFigure(in, results), seasonsFigure(in, results)};
    if (in.calibration) figures.push_back(parametersFigure(*in.calibration));
    const long long date = inputsDate(in);
    for (Figure& f : figures) f.createdAt = date;
    return figures;
}

}  // namespace arbolab

#include "report/seasons.hpp"

#include <algorithm>
#include <cmath>

#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "platform/sample_statistics.hpp"

namespace arbolab {
namespace {

// The protocol gives moisture to 3 decimals: a moisture printed at W2 may
// be just below it, on the dry limb.
constexpr double PRINTED = 0.0005;

std::string percent(int part, int whole) {
    return whole == 0 ? std::string("\u2013") : fixed(100.0 * part / whole, 0, 1) + " %";
}

}  // namespace

std::vector<SeasonDay> seasonDays(const RunResults& res, double w2, double w3) {
    std::size_t common = 366;
    for (const YearDays& y : res.days) common = std::min(common, y.water.size());
    const double years = static_cast<double>(res.days.size());
    std::vector<SeasonDay> out;
    for (std::size_t d = 0; d < common; ++d) {
        SeasonDay s;
        s.day = static_cast<int>(d + 1);
        std::vector<double> t, w;
        int limited[5] = {};
        for (const YearDays& y : res.days) {
            t.push_back(y.temperature[d]);
            w.push_back(y.water[d]);
            ++limited[static_cast<int>(dayLimit(y.water[d], y.temperature[d], y.moisture[d], w2, w3, PRINTED))];
        }
        s.temperatureMean = sampleMean(t);
        s.temperatureP10 = quantile(t, 0.1);
        s.temperatureP90 = quantile(t, 0.9);
        s.waterMean = sampleMean(w);
        s.waterP10 = quantile(w, 0.1);
        s.waterP90 = quantile(w, 0.9);
        s.temperatureShare = limited[static_cast<int>(Limit::Temperature)] / years;
        s.tooDryShare = limited[static_cast<int>(Limit::TooDry)] / years;
        s.tooWetShare = limited[static_cast<int>(Limit::TooWet)] / years;
        s.frozenShare = limited[static_cast<int>(Limit::Frozen)] / years;
        out.push_back(s);
    }
    return out;
}

SeasonLimits seasonLimits(const RunResults& res, double w2, double w3) {
    SeasonLimits out;
    for (const YearRow& row : res.years) {
        if (row.begin <= 0) {
            out.yearsWithoutStart.push_back(row.year);
            continue;
        }
        const auto y = std::find_if(res.days.begin(), res.days.end(), [&](const YearDays& d) { return d.year == row.year; });
        if (y == res.days.end()) continue;
        const int last = std::min<int>(row.end > 0 ? row.end : static_cast<int>(y->water.size()), static_cast<int>(y->water.size()));
        for (int d = row.begin; d <= last; ++d) {
            const std::size_t i = static_cast<std::size_t>(d - 1);
            ++out.seasonDays;
            switch (dayLimit(y->water[i], y->temperature[i], y->moisture[i], w2, w3, PRINTED)) {
                case Limit::Temperature: ++out.temperature; break;
                case Limit::TooDry: ++out.tooDry; break;
                case Limit::TooWet: ++out.tooWet; break;
                case Limit::Frozen: ++out.frozen; break;
                case Limit::None: break;
            }
        }
    }
    return out;
}

std::string seasonsCsv(const std::vector<SeasonDay>& days) {
    std::string out =
        "day,temperature_mean,temperature_p10,temperature_p90,water_mean,water_p10,water_p90,"
        "share_temperature,share_too_dry,share_too_wet,share_frozen_soil\r\n";
    for (const SeasonDay& s : days) {
        out += std::to_string(s.day);
        for (const double v : {s.temperatureMean, s.temperatureP10, s.temperatureP90, s.waterMean, s.waterP10, s.waterP90,
                               s.temperatureShare, s.tooDryShare, s.tooWetShare, s.frozenShare})
            out += "," + fixed(v, 0, 4);
        out += "\r\n";
    }
    return out;
}

std::string seasonSummary(const SeasonLimits& l, double w2, double w3) {
    std::string s = "Over the " + std::to_string(l.seasonDays) +
                    " days of the growth seasons (each year's growth start to its end), growth is limited by temperature on " +
                    percent(l.temperature, l.seasonDays) + " of them, by soil too dry (moisture below W2 = " +
                    formatGeneral(w2, 5, '.') + ") on " + percent(l.tooDry, l.seasonDays) +
                    ", by soil too wet (above W3 = " + formatGeneral(w3, 5, '.') + ") on " + percent(l.tooWet, l.seasonDays);
    if (l.frozen > 0) s += ", by frozen soil (a root zone not yet thawed) on " + percent(l.frozen, l.seasonDays);
    s += "; on the rest both rates are equal.";
    if (!l.yearsWithoutStart.empty()) {
        s += " " + std::to_string(l.yearsWithoutStart.size()) + (l.yearsWithoutStart.size() == 1 ? " year has" : " years have") +
             " no growth start and no season:";
        for (std::size_t i = 0; i < l.yearsWithoutStart.size(); ++i) s += (i ? ", " : " ") + std::to_string(l.yearsWithoutStart[i]);
        s += ".";
    }
    return s;
}

void requireBreakpoints(const ReportInputs& in) {
    if (std::isnan(in.w2) || std::isnan(in.w3))
        throw InputError("The report needs the run's soil-water breakpoints W2 and W3 to tell too dry from too wet");
}

}  // namespace arbolab

#include "scenario/future_climate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "io/calendar.hpp"
#include "io/climate_record.hpp"
#include "io/station/station_forms.hpp"
#include "platform/errors.hpp"
#include "platform/number_text.hpp"
#include "scenario/scenario_table.hpp"

namespace arbolab {

namespace {

// Years held in memory, first..last.
class ListedYears : public ClimateYears {
public:
    ListedYears(int first, std::vector<ClimateYear> years) : first_(first), years_(std::move(years)) {}
    const ClimateYear& take(int y) override { return years_.at(static_cast<std::size_t>(y - first_)); }

private:
    int first_;
    std::vector<ClimateYear> years_;
};

// A year of the model's series as the model takes it (gaps filled, the
// parameter file's P26..P29 applied), carrying days past a short year.
ClimateYear modelYear(const ClimateRecord& record, int y, const std::string& path, const ARRAY30& P, ARRAY366& TEM, ARRAY366& PRE) {
    ClimateYear year;
    year.found = record.hasYear(y);
    if (!year.found) return year;
    year.LEAP_YEAR = modelYearLength(y);
    yearColumns(record, y, PRE, TEM);
    prepareDayColumns(path, year.LEAP_YEAR, P, TEM, PRE, year.M, year.NU, &year.missing);
    year.TEM = TEM;
    year.PRE = PRE;
    return year;
}

struct MonthSamples {
    std::array<std::vector<double>, 13> temperature, precipitation;
    void add(int y, const ClimateYear& year) {
        for (int d = 1; d <= year.M; ++d) {
            const int m = modelDayDate(y, d).month;
            temperature[static_cast<std::size_t>(m)].push_back(year.TEM[d]);
            precipitation[static_cast<std::size_t>(m)].push_back(year.PRE[d]);
        }
    }
    void sort() {
        for (auto* a : {&temperature, &precipitation})
            for (auto& v : *a) std::sort(v.begin(), v.end());
    }
};

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

const char* adjustmentName(FutureAdjustment a) { return a == FutureAdjustment::Delta ? "delta" : "quantile"; }

}  // namespace

FutureAdjustment parseAdjustment(const std::string& text) {
    if (text == "delta") return FutureAdjustment::Delta;
    if (text == "quantile") return FutureAdjustment::QuantileMapping;
    throw InputError("--adjust takes delta or quantile, not \"" + text + "\"");
}

double quantileMapped(double x, const std::vector<double>& mod, const std::vector<double>& obs, bool additive) {
    const std::size_t n = mod.size(), k = obs.size();
    if (n == 0 || k == 0) return x;
    if (x < mod.front() || x > mod.back()) {
        const double a = x < mod.front() ? mod.front() : mod.back(), b = x < mod.front() ? obs.front() : obs.back();
        return additive ? x + (b - a) : a != 0 ? x * (b / a) : x;
    }
    const auto lo = std::lower_bound(mod.begin(), mod.end(), x), hi = std::upper_bound(mod.begin(), mod.end(), x);
    const double less = static_cast<double>(lo - mod.begin()), equal = static_cast<double>(hi - lo), N = static_cast<double>(n);
    double p;
    if (equal > 0) {
        p = (less + equal / 2) / N;
    } else {
        const double a = *(lo - 1), b = *lo;
        const double pa = (less - 0.5) / N, pb = (less + 0.5) / N;
        p = pa + (x - a) / (b - a) * (pb - pa);
    }
    const double h = p * static_cast<double>(k) - 0.5;
    if (h <= 0) return obs.front();
    if (h >= static_cast<double>(k - 1)) return obs.back();
    const std::size_t i = static_cast<std::size_t>(std::floor(h));
    return obs[i] + (h - static_cast<double>(i)) * (obs[i + 1] - obs[i]);
}

FutureOutcome runFuture(const PreparedSite& site, const ScenarioSettings& settings, const std::string& path,
                        FutureAdjustment adjustment, std::optional<YearRange> years) {
    FutureOutcome out;
    out.path = path;
    out.adjustment = adjustment;
    const ScenarioSite scenario(site, settings);
    const std::unique_ptr<ScenarioSite::Climate> station = scenario.climate(DeltaChange{});
    const int first = climateFileYear(site.inputs.climate), last = textToInt(site.inputs.endYear);
    out.station = {first, last};
    const ClimateRecord record = readClimateRecord(path, ClimateReading(site.reading.climateUnits, site.reading.climateColumns));
    const ARRAY30& P = scenario.file().P;

    // The years both have, within the station's period.
    MonthSamples obs, mod;
    ARRAY366 TEM{}, PRE{};
    int shared = 0, sharedFirst = 0, sharedLast = 0;
    for (int y = first; y <= last; ++y) {
        const ClimateYear& s = station->years().take(y);
        if (!s.found || !record.hasYear(y)) continue;
        obs.add(y, s);
        mod.add(y, modelYear(record, y, path, P, TEM, PRE));
        if (!shared++) sharedFirst = y;
        sharedLast = y;
    }
    out.shared = {sharedFirst, sharedLast};
    out.sharedYears = shared;
    if (shared < 10)
        throw InputError("The future file \"" + path + "\" shares " + std::to_string(shared) + " year(s) with the station's period " +
                         std::to_string(first) + "-" + std::to_string(last) + "; adjusting it needs at least 10");
    obs.sort();
    mod.sort();

    YearRange period = years ? *years : YearRange{last + 1, std::min(record.lastYear(), last + 100)};
    if (!years && period.last < period.first)
        throw InputError("The future file \"" + path + "\" has no year after the station's period (it ends in " +
                         std::to_string(record.lastYear()) + "); --future-years names the years to run");
    if (period.years() < 2 || period.years() > 100)
        throw InputError("The future period " + yearRangeText(period) + " must hold 2 to 100 years");
    for (const int y : {period.first, period.last})
        if (!record.hasYear(y))
            throw InputError("The future file \"" + path + "\" has no temperature or no precipitation in " + std::to_string(y));
    out.period = period;

    std::vector<ClimateYear> adjusted;
    TEM = {};
    PRE = {};
    for (int y = period.first; y <= period.last; ++y) {
        ClimateYear year = modelYear(record, y, path, P, TEM, PRE);
        for (int d = 1; year.found && d <= year.M; ++d) {
            const std::size_t m = static_cast<std::size_t>(modelDayDate(y, d).month);
            if (adjustment == FutureAdjustment::Delta) {
                year.TEM[d] += mean(obs.temperature[m]) - mean(mod.temperature[m]);
                const double modP = mean(mod.precipitation[m]);
                if (modP > 0) year.PRE[d] *= mean(obs.precipitation[m]) / modP;
            } else {
                year.TEM[d] = quantileMapped(year.TEM[d], mod.temperature[m], obs.temperature[m], true);
                year.PRE[d] = quantileMapped(year.PRE[d], mod.precipitation[m], obs.precipitation[m], false);
            }
            if (year.PRE[d] < 0) year.PRE[d] = 0;
        }
        adjusted.push_back(std::move(year));
    }

    ScenarioSite::Climate future;
    future.set = scenario.file();
    future.other = std::make_unique<ListedYears>(period.first, std::move(adjusted));
    future.climateName = "future" + std::to_string(period.first) + ".cli";
    future.endYear = std::to_string(period.last);
    // No chronology exists for the future: every year 1, which leaves r undefined.
    for (int y = period.first; y <= period.last; ++y) future.chronology += std::to_string(y) + " 1\n";

    ScenarioSite::Scratch scratch;
    out.baseline = scenario.run(*station, {}, scratch);
    out.future = scenario.run(future, {}, scratch);
    out.future.r = std::numeric_limits<double>::quiet_NaN();
    return out;
}

std::string futureTable(const FutureOutcome& o) {
    std::string out = "period,years,adjustment,figure,value\n";
    const auto rows = [&](const char* period, YearRange years, const SeasonFigures& f) {
        for (const auto& [name, value] : figureValues(f, o.baseline.meanGrowth))
            out += std::string(period) + "," + yearRangeText(years) + "," + adjustmentName(o.adjustment) + "," + name + "," +
                   (std::isfinite(value) ? shortestRoundTrip(value) : "NA") + "\n";
    };
    rows("station", o.station, o.baseline);
    rows("future", o.period, o.future);
    return out;
}

std::string futureSummary(const FutureOutcome& o) {
    const auto percent = [](double v) { return std::isfinite(v) ? fixed(100 * v, 0, 0) + " %" : std::string("-"); };
    const auto days = [](double v) { return std::isfinite(v) ? fixed(v, 0, 0) : std::string("-"); };
    const auto line = [&](const std::string& head, const SeasonFigures& f) {
        return head + ": growth " + (o.baseline.meanGrowth != 0 ? fixed(f.meanGrowth / o.baseline.meanGrowth, 0, 3) : std::string("-")) +
               " of the station period's, season " + days(f.seasonStart) + "-" + days(f.seasonEnd) + " (" + days(f.seasonLength) +
               " days), limited by temperature " + percent(f.shareTemperature) + ", too dry " + percent(f.shareDry) + ", too wet " +
               percent(f.shareWet) + "\n";
    };
    return "future: " + o.path + " adjusted by " + (o.adjustment == FutureAdjustment::Delta ? "monthly means" : "monthly quantiles") +
           " over " + std::to_string(o.sharedYears) + " shared years " + yearRangeText(o.shared) + "\n" +
           line("station " + yearRangeText(o.station), o.baseline) + line("future " + yearRangeText(o.period), o.future);
}

}  // namespace arbolab

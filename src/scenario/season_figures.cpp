#include "scenario/season_figures.hpp"

#include <cmath>
#include <limits>

#include "io/calendar.hpp"
#include "model/day_limit.hpp"

namespace arbolab {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Column positions in ProtocolColumns::series (ProtocolSeries::columns() order).
constexpr std::size_t MOISTURE = 2, WATER_RATE = 7, TEMPERATURE_RATE = 8;

Limitation limitationOf(double temperatureRate, double waterRate, double moisture, double W2, double W3) {
    switch (dayLimit(waterRate, temperatureRate, moisture, W2, W3)) {
        case Limit::Temperature: return ByTemperature;
        case Limit::TooDry: return TooDry;
        case Limit::TooWet: return TooWet;
        default: return OtherInSeason;
    }
}
}  // namespace

SeasonFigures seasonFigures(const std::vector<double>& growth, double r, const YearlyTable& table,
                            const ProtocolColumns& days, double W2, double W3) {
    SeasonFigures f;
    f.r = r;
    f.years = static_cast<int>(growth.size()) - 1;
    const int n = f.years;
    double sum = 0;
    for (int i = 1; i <= n; ++i) sum += growth[static_cast<std::size_t>(i)];
    f.meanGrowth = n > 0 ? sum / n : NaN;
    // The index: the growth divided by its mean, as the run's model column.
    if (n >= 2 && f.meanGrowth != 0) {
        double ss = 0, sens = 0;
        for (int i = 1; i <= n; ++i) {
            const double x = growth[static_cast<std::size_t>(i)] / f.meanGrowth - 1;
            ss += x * x;
        }
        f.indexSd = std::sqrt(ss / (n - 1));
        int steps = 0;
        for (int i = 2; i <= n; ++i) {
            const double a = growth[static_cast<std::size_t>(i - 1)], b = growth[static_cast<std::size_t>(i)];
            if (a + b == 0) continue;
            sens += std::fabs(b - a) / ((a + b) / 2);
            ++steps;
        }
        f.meanSensitivity = steps > 0 ? sens / steps : NaN;
    } else {
        f.indexSd = f.meanSensitivity = NaN;
    }

    double starts = 0, ends = 0, lengths = 0;
    int nStart = 0, nEnd = 0, nBoth = 0;
    for (const YearRow& row : table.rows) {
        if (row.begin > 0) starts += row.begin, ++nStart;
        if (row.end > 0) ends += row.end, ++nEnd;
        if (row.begin > 0 && row.end >= row.begin) lengths += row.end - row.begin + 1, ++nBoth;
    }
    f.seasonStart = nStart ? starts / nStart : NaN;
    f.seasonEnd = nEnd ? ends / nEnd : NaN;
    f.seasonLength = nBoth ? lengths / nBoth : NaN;

    // Day by day, the years in the protocol's order, each with its table row.
    std::array<std::array<long, LIMITATIONS>, 13> counts{};
    std::array<long, LIMITATIONS> season{};
    std::size_t row = 0;
    for (std::size_t k = 0; k < days.day.size(); ++k) {
        const int year = days.year[k], day = days.day[k];
        while (row < table.rows.size() && table.rows[row].year != year) ++row;
        Limitation c = OutsideSeason;
        if (row < table.rows.size()) {
            const YearRow& y = table.rows[row];
            // A season whose end was not found runs to the year's last day.
            const bool inSeason = y.begin > 0 && day >= y.begin && (y.end == 0 || day <= y.end);
            if (inSeason) {
                c = limitationOf(days.series[TEMPERATURE_RATE][k], days.series[WATER_RATE][k], days.series[MOISTURE][k], W2, W3);
                ++season[c];
            }
        }
        ++counts[static_cast<std::size_t>(modelDayDate(year, day).month)][c];
    }
    long seasonDays = 0;
    for (int c = 0; c < OutsideSeason; ++c) seasonDays += season[static_cast<std::size_t>(c)];
    const auto share = [&](Limitation c) { return seasonDays ? static_cast<double>(season[c]) / static_cast<double>(seasonDays) : NaN; };
    f.shareTemperature = share(ByTemperature);
    f.shareDry = share(TooDry);
    f.shareWet = share(TooWet);
    for (int m = 1; m <= 12; ++m) {
        long all = 0;
        for (long v : counts[static_cast<std::size_t>(m)]) all += v;
        for (int c = 0; c < LIMITATIONS; ++c)
            f.monthly[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)] =
                all ? static_cast<double>(counts[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)]) / static_cast<double>(all) : NaN;
    }
    return f;
}

}  // namespace arbolab

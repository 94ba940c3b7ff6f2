#include "io/climate_file.hpp"

#include <optional>
#include <string_view>

#include "io/calendar.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/text_cursor.hpp"
#include "platform/run_state.hpp"

namespace arbolab {

namespace {

std::string noUsableDay(const std::string& fileName) {
    return "The climate file \"" + fileName + "\" has no day with a usable temperature";
}

}  // namespace

void readDayColumns(std::string_view content, const std::string& CLIMFILE, int days, ARRAY366& PREC,
                    ARRAY366& TEMP) {
    TextCursor cursor(content);
    for (int d = 1; d <= days; ++d) {
        for (int k = 0; k < 3; ++k) (void)cursor.nextInt(CLIMFILE);  // day, month, year: unused
        PREC[d] = cursor.nextReal(CLIMFILE).value_or(0);
        TEMP[d] = cursor.nextReal(CLIMFILE).value_or(0);
        cursor.skipLine();
    }
}

void NOOF(const std::string& PATH, std::string& PATHCLI, std::string& FILECLI) {
    std::size_t sep = PATH.find_last_of('/');
    PATHCLI = sep == std::string::npos ? std::string() : PATH.substr(0, sep + 1);
    std::string name = sep == std::string::npos ? PATH : PATH.substr(sep + 1);
    FILECLI = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

namespace {

// The year written by the four characters of the file name in front of a
// four-character extension; false when they are not four digits.
bool yearDigitsOfPath(std::string_view path, int& year) noexcept {
    std::size_t sep = path.find_last_of('/');
    std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    if (name.size() < 8) return false;
    std::string_view digits = name.substr(name.size() - 8, 4);
    int y = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        y = y * 10 + (c - '0');
    }
    year = y;
    return true;
}

}  // namespace

int climateFileYear(const std::string& path) {
    int year = 0;
    if (!yearDigitsOfPath(path, year))
        throw InputError("The climate file name \"" + path +
                         "\" does not end with four year digits and a four-character extension");
    return year;
}

int yearLength(const std::string& path) {
    return modelYearLength(climateFileYear(path));
}

namespace {

// First and last usable day (scaled temperature at least -900).
// Throws InputError when no day of the year is usable.
void INTPOL(const ARRAY366& X, int LEAP_YEAR, int& M1, int& M2, const std::string& fileName) {
    M1 = 0;
    for (int d = 1; d <= LEAP_YEAR; ++d)
        if (X[d] >= -900) {
            M1 = d;
            break;
        }
    if (M1 == 0) throw InputError(noUsableDay(fileName));
    // The usable range runs to the year's end once the day after M1 is
    // usable; an isolated usable day makes a range of that day alone.
    M2 = (M1 == LEAP_YEAR || X[M1 + 1] >= -900) ? LEAP_YEAR : M1;
}

}  // namespace

void parseClimate(std::string_view content, const std::string& CLIMFILE, const ARRAY30& P,
                  ARRAY366& TEMP, ARRAY366& PREC, int& M, int& NU, int& LEAP_YEAR, MissingDays* missing) {
    LEAP_YEAR = yearLength(CLIMFILE);
    readDayColumns(content, CLIMFILE, LEAP_YEAR, PREC, TEMP);
    prepareDayColumns(CLIMFILE, LEAP_YEAR, P, TEMP, PREC, M, NU, missing);
}

void prepareDayColumns(const std::string& CLIMFILE, int days, const ARRAY30& P, ARRAY366& TEMP, ARRAY366& PREC,
                       int& M, int& NU, MissingDays* missing) {
    if (missing) {
        for (int d = 1; d <= days; ++d) {
            missing->temperature[static_cast<std::size_t>(d)] = TEMP[d] == -9999;
            missing->precipitation[static_cast<std::size_t>(d)] = PREC[d] == -9999;
        }
    }

    // Missing values filled and both columns scaled from tenths in one pass.
    // A missing temperature takes the mean of the two days before, as filled
    // so far (kept unscaled); day 2 takes day 1; day 1 takes the first
    // present value of the year.
    double twoBefore = 0, dayBefore = 0;
    for (int d = 1; d <= days; ++d) {
        double t = TEMP[d];
        if (t == -9999) {
            if (d >= 3) {
                t = (twoBefore + dayBefore) / 2;
            } else if (d == 2) {
                t = dayBefore;
            } else {
                // A year without one measured temperature would be made up
                // entirely of filled values: refuse it rather than invent it.
                int e = 2;
                while (e <= days && TEMP[e] == -9999) ++e;
                if (e > days) throw InputError(noUsableDay(CLIMFILE));
                t = TEMP[e];
            }
        }
        twoBefore = dayBefore;
        dayBefore = t;
        TEMP[d] = t / 10;
        PREC[d] = (PREC[d] == -9999 ? 0 : PREC[d]) / 10;
    }
    int M1 = 0, M2 = 0;
    INTPOL(TEMP, days, M1, M2, CLIMFILE);
    M = M2 - M1 + 1;
    NU = M1 - 1;
    for (int d = 1; d <= M; ++d) {
        TEMP[d] = P[26] * TEMP[d] + P[27];
        PREC[d] = P[28] * PREC[d] + P[29];
        if (PREC[d] <= 0) PREC[d] = 0;
    }
}

}  // namespace arbolab

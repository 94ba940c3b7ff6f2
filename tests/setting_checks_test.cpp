// Every check of a site's settings, one table, through each front end that
// can carry the value: the front door itself, arbolab-cli, the site list of
// a batch and the facade the packages call. Each refuses before any work,
// names the setting as that front end names it, and says the same thing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "api/arbolab.hpp"
#include "batch/site_list.hpp"
#include "calibrate/site_settings.hpp"
#include "run/sample_generator.hpp"
#include "test_support.hpp"

using namespace arbolab;
using namespace arbolab::test;

namespace {

struct Case {
    const char* field;
    const char* value;
    const char* says;  // after the setting's name, whichever front end names it
};

const Case CASES[] = {
    {"latitude", "91.5", "\"91.5\" is not a latitude"},
    {"latitude", "-90.5", "\"-90.5\" is not a latitude"},
    {"latitude", "nan", "\"nan\" is not a number"},
    {"latitude", "inf", "\"inf\" is not a number"},
    {"latitude", "north", "\"north\" is not a number"},
    {"end_year", "2147483647", "\"2147483647\" is not a year from 1 to 9999"},
    {"end_year", "0", "\"0\" is not a year from 1 to 9999"},
    {"end_year", "soon", "\"soon\" is not a year"},
    {"first_year", "-100000000", "\"-100000000\" is not a year from 1 to 9999"},
    {"first_year", "10000", "\"10000\" is not a year from 1 to 9999"},
    {"tuned", "P13=10000", "P13=10000 is outside the span of P13, the root depth: 50 to 2500 mm"},
    {"tuned", "PC1=0", "PC1=0 is outside the span of PC1"},
    {"tuned", "P1=nan", "\"nan\" is not a number"},
    {"tuned", "P1=inf", "\"inf\" is not a number"},
    {"tuned", "P6=1", "Unknown parameter key \"P6\"; the keys are P1 P2"},
    {"tuned", "P1", "expected KEY=VALUE with KEY one of"},
    {"climate_units", "kelvin", "Unknown climate units \"kelvin\", neither metric nor standard"},
    {"climate_columns", "tavg=T", "\"tavg\" is no column Arbolab reads"},
    {"detrend", "loess", "Unknown detrending \"loess\""},
    {"min_depth", "0", "\"0\" is not a number of series from 1 to 100000"},
    {"soil_melting", "maybe", "\"maybe\" is not yes or no"},
    {"calibration", "1955-1951", "\"1955-1951\" runs backwards"},
    {"calibration", "0-1955", "\"0-1955\" is not within the years 1 to 9999"},
    {"calibration", "1950 to 1955", "\"1950 to 1955\" is not Y1-Y2"},
    {"verification", "later", "\"later\" is neither Y1-Y2 nor none"},
    {"threads", "0", "\"0\" is not a number of threads from 1 to 1024"},
    {"threads", "100000", "\"100000\" is not a number of threads from 1 to 1024"},
    {"threads", "-1", "\"-1\" is not a number of threads from 1 to 1024"},
    {"seed", "-1", "\"-1\" is not a whole number from 0 to 18446744073709551615"},
    {"seed", "18446744073709551616", "is not a whole number from 0 to 18446744073709551615"},
    {"seed", "1.5", "\"1.5\" is not a whole number"},
    {"budget", "0", "\"0\" is not a number of runs from 1 to 1000000000"},
    {"budget", "1e6", "\"1e6\" is not a number of runs"},
    {"folds", "-1", "\"-1\" is not a number of folds from 0 to 9999"},
    {"stand_elevation", "high", "\"high\" is not a number"},
    {"station_elevation", "12000", "\"12000\" is not an elevation from -500 to 9000 m"},
    {"lapse_rate", "30", "\"30\" is not a lapse rate from -20 to 20"},
    {"decision", "maybe", "\"maybe\" is not cv, significant or none"},
    {"prior_width", "-1", "\"-1\" is not a width from 0 to 100 spans"},
};

struct Site {
    TempDir dir;
    Site() {
        SampleOptions o;
        o.years = 12;  // 1950-1961
        writeSampleData(dir.path(), o);
    }
    // Every setting of a good site that calibrates fast, and the case's.
    std::map<std::string, std::string> settings(const Case& c) const {
        std::map<std::string, std::string> s = {
            {"parameters", dir / "sample.par"}, {"climate", dir / "site1950.cli"}, {"chronology", dir / "sample.crn"},
            {"latitude", "55.0"}, {"end_year", "1961"}, {"budget", "10"}, {"folds", "0"}};
        s[c.field] = c.value;
        return s;
    }
};

bool calibrates(const Case& c) {
    return findSettingField(c.field)->group == SettingGroup::Calibration;
}

std::string optionName(std::string field) {
    for (char& ch : field)
        if (ch == '_') ch = '-';
    return "--" + field;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// What each front end said: its error text, or nothing where it took the
// settings; std::nullopt where it cannot carry the case's value.
std::optional<std::string> frontDoor(const Site& site, const Case& c) {
    SiteSettings s;
    for (const auto& [field, value] : site.settings(c)) s.*findSettingField(field)->text = value;
    try {
        (void)requestOf(s);
        return std::string();
    } catch (const SettingError& e) {
        EXPECT_EQ(e.field(), c.field);
        return std::string(e.what());
    }
}

std::optional<std::string> commandLine(const Site& site, const Case& c) {
    std::string command = std::string(ARBOLAB_CLI) + (calibrates(c) ? " calibrate" : " run");
    for (const auto& [field, value] : site.settings(c)) {
        const SettingField* f = findSettingField(field);
        if (f->group == SettingGroup::Calibration && !calibrates(c)) continue;
        command += " " + optionName(field) + (f->kind == SettingKind::Flag ? "" : " " + quoted(value));
    }
    if (findSettingField(c.field)->kind == SettingKind::Flag) return std::nullopt;  // a flag has no value to mistype
    command += " --out " + quoted(site.dir / "out") + " >/dev/null 2>" + quoted(site.dir / "err");
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status)) return "killed by a signal";
    const std::string err = readText(site.dir / "err");
    return WEXITSTATUS(status) == 0 ? std::string() : err;
}

std::optional<std::string> siteList(const Site& site, const Case& c) {
    std::string header = "site", row = "x";
    for (const auto& [field, value] : site.settings(c)) {
        header += "," + field;
        row += ",\"" + value + "\"";
    }
    writeText(site.dir / "sites.csv", header + "\n" + row + "\n");
    try {
        (void)readSiteList(site.dir / "sites.csv");
        return std::string();
    } catch (const InputError& e) {
        return std::string(e.what());
    }
}

template <class T>
std::optional<T> number(const std::string& text) {
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<std::string> facade(const Site& site, const Case& c) {
    api::Site s;
    s.parameters = site.dir / "sample.par";
    s.climate = site.dir / "site1950.cli";
    s.chronology = site.dir / "sample.crn";
    s.latitude = "55.0";
    s.endYear = "1961";
    api::CalibrationOptions o;
    o.budget = 10;
    o.folds = 0;
    const std::string field = c.field, value = c.value;
    const auto whole = [&](auto& into) {
        const auto v = number<std::remove_reference_t<decltype(into)>>(value);
        if (v) into = *v;
        return v.has_value();
    };
    bool carried = true;
    if (field == "latitude") s.latitude = value;
    else if (field == "end_year") s.endYear = value;
    else if (field == "first_year") carried = whole(s.firstYear.emplace());
    else if (field == "tuned") {
        const std::size_t eq = value.find('=');
        carried = eq != std::string::npos;  // a key and a number there, never a text without '='
        if (carried) s.tuned = {{value.substr(0, eq), std::strtod(value.c_str() + eq + 1, nullptr)}};  // NaN and inf as R and Python pass them
    } else if (field == "climate_units") s.climateUnits = value;
    else if (field == "climate_columns") s.climateColumns = value;
    else if (field == "detrend") s.detrend = value;
    else if (field == "min_depth") carried = whole(s.minDepth);
    else if (field == "calibration") {
        const std::size_t dash = value.find('-', 1);
        const auto a = number<int>(value.substr(0, dash)), b = number<int>(value.substr(dash + 1));
        carried = dash != std::string::npos && a && b;
        if (carried) o.calibration = std::pair{*a, *b};
    } else if (field == "threads") carried = value != "0" && whole(o.threads);  // 0 is the facade's every core
    else if (field == "seed") carried = whole(o.seed);
    else if (field == "budget") carried = whole(o.budget);
    else if (field == "folds") carried = whole(o.folds);
    else carried = false;  // a flag is a bool there; a verification a pair
    if (!carried) return std::nullopt;
    try {
        if (calibrates(c)) (void)api::calibrate(s, o);
        else (void)api::run(s);
        return std::string();
    } catch (const api::InputError& e) {
        return std::string(e.what());
    }
}

}  // namespace

// A latitude with a point is read under a comma locale as the run reads it;
// one with a comma only there.
TEST(SettingChecks, LatitudesReadUnderEitherSeparator) {
    SiteSettings s;
    s.end_year = "1961";
    for (const char* typed : {"55.5", "55,5"})
        for (const char separator : {'.', ','}) {
            s.latitude = typed;
            s.decimalSeparator = separator;
            const bool readable = typed[2] == '.' || separator == ',';
            if (readable) EXPECT_EQ(requestOf(s).inputs.latitude, typed) << typed << " under " << separator;
            else EXPECT_THROW(requestOf(s), SettingError) << typed << " under " << separator;
        }
}

TEST(SettingChecks, EveryFrontEndRefusesEachBadSettingNamingIt) {
    const Site site;
    const struct {
        const char* name;
        std::optional<std::string> (*said)(const Site&, const Case&);
        std::string (*named)(const std::string& field);
    } frontEnds[] = {
        {"front door", frontDoor, [](const std::string& f) { return f; }},
        {"arbolab-cli", commandLine, [](const std::string& f) { return optionName(f); }},
        {"site list", siteList, [](const std::string& f) { return f; }},
        {"facade", facade, [](const std::string& f) { return f; }},
    };
    int carried = 0;
    for (const Case& c : CASES)
        for (const auto& fe : frontEnds) {
            const std::optional<std::string> said = fe.said(site, c);
            if (!said) continue;
            ++carried;
            const std::string where = std::string(fe.name) + ", " + c.field + " = " + c.value + ": ";
            EXPECT_NE(said->find(c.says), std::string::npos) << where << *said;
            EXPECT_NE(said->find(fe.named(c.field)), std::string::npos) << where << *said;
        }
    EXPECT_GT(carried, 3 * static_cast<int>(std::size(CASES)));  // most cases reach every front end
}

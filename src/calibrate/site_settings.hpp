#pragma once
// The front door: a site's settings as typed, every option a text, read
// once into the request runSite takes. The command line, the site list of
// a batch, the facade (and so R and Python) and the window all come in
// here, so a setting means the same and is refused with the same sentence
// wherever it is given; each front end only names the setting its own way
// (--end-year, the end_year column or argument, "Last year").
//
// To add an option:
//   1. a member of SiteSettings, as typed (empty: the default);
//   2. one row of FIELDS in site_settings.cpp: its name (the site list's
//      column and the packages' argument; the command line's option is
//      --name with dashes), its group (which commands offer it), its kind,
//      its help, and how it is read and checked into the request (one of
//      the parsers below, or a new one beside them): a text not of the
//      form is SettingError::refused (a usage error), a value out of its
//      range SettingError::outside; the request (SiteRunRequest, its
//      SiteOptions or CalibrationSettings) gets a member where it has none.
// The command line and the site list take it from the table at once; the
// facade needs a field of api::Site and its line in settingsOf
// (api/site_request.cpp), the window a control and its line in
// TMainform::typedSettings (a calibration's: CalibrationPanel::settingsFromFields).
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calibrate/site_run.hpp"
#include "platform/errors.hpp"
#include "run/year_range.hpp"

namespace arbolab {

// A setting refused. Its sentence names the setting in the front door's
// spelling (the field, as "end_year"); sentence() names it as a front end
// does. Two forms: a value refused, `end_year "soon" is not a year`, and a
// reader's own sentence after the name and a colon,
// `climate_columns: --climate-columns "x": ...`.
class ARBOLAB_ERROR_TYPE SettingError : public InputError {
public:
    // A text not of the setting's form (usage) or a value outside what the
    // setting allows. `value` is quoted, at most 80 characters of it,
    // control bytes escaped.
    static SettingError refused(const std::string& field, const std::string& value, const std::string& problem);
    static SettingError outside(const std::string& field, const std::string& value, const std::string& problem);
    static SettingError said(const std::string& field, const std::string& sentence, bool usage = true);

    const std::string& field() const noexcept { return field_; }
    bool namesValue() const noexcept { return namesValue_; }
    // The text was not of the setting's form, rather than a value out of its range.
    bool usage() const noexcept { return usage_; }
    // The text after the setting's name: ` "soon" is not a year` or `: ...`.
    const std::string& rest() const noexcept { return rest_; }
    std::string sentence(const std::string& name) const { return name + rest_; }

private:
    SettingError(std::string field, std::string rest, bool namesValue, bool usage)
        : InputError(field + rest), field_(std::move(field)), rest_(std::move(rest)), namesValue_(namesValue), usage_(usage) {}
    std::string field_, rest_;
    bool namesValue_, usage_;
};

// Every setting of a site as typed. Empty: the default. Flags: "yes", "no",
// "true", "false", "1", "0" or empty. Lists (tuned, free): items separated
// by blanks or commas.
struct SiteSettings {
    // The inputs and the period.
    std::string parameters, climate, chronology, latitude, end_year, first_year;
    // How the climate and the chronology are read.
    std::string climate_units, climate_columns, chronology_series, detrend, min_depth;
    // How a chronology is built from ring widths (the core's chronology settings).
    std::string chronology_type, spline_nyrs, rbar, eps_n, tree_ids, zero_rings, pith_offsets;
    // Every run.
    std::string soil_melting, mean_rates, tuned;
    // The stand's climate from the station's (metres; °C per km).
    std::string stand_elevation, station_elevation, lapse_rate;
    // A calibration.
    std::string calibration, verification, free, method, folds, budget, seed, threads, algorithm;
    std::string decision, prior_width;
    // Where the yearly table and the protocol go; empty: beside the parameter file.
    std::string out;
    char decimalSeparator = '.';  // of a typed latitude: the window's and the command line's locale
};

// Which commands offer a setting.
enum class SettingGroup { Inputs, ClimateReading, ChronologyReading, Run, Calibration, Output };
// Paths: one or more paths, given once each on the command line, separated
// by ';' in one text (a site list's cell, the facade's argument, the window's
// field): a path may hold blanks and commas, but no ';'.
enum class SettingKind { Text, Path, Flag, List, Paths };

struct SettingField {
    const char* name;
    std::string SiteSettings::*text;
    SettingGroup group;
    SettingKind kind;
    bool required;      // every site needs it (the command line requires it)
    const char* help;
    void (*read)(const SiteSettings& settings, const std::string& text, SiteRunRequest& into);
};

// Every setting, in the order the command line's help lists them.
const std::vector<SettingField>& settingFields();
const SettingField* findSettingField(const std::string& name) noexcept;

// The request of a site: every setting read and checked, before any work.
// SettingError names the first setting at fault. The calibrate flag and the
// inputs in memory are the caller's to set.
SiteRunRequest requestOf(const SiteSettings& settings);

// How the inputs are read (the reading settings alone), for the commands
// that read a climate or a chronology file without running a site.
SiteOptions readingOf(const SiteSettings& settings);

// The settings of `groups` alone read and checked, as requestOf would: for
// settings given once for many sites (a batch's command line).
void checkSettings(const SiteSettings& settings, std::initializer_list<SettingGroup> groups);

// The calibration's settings alone (the Calibration group) read and checked
// as requestOf reads them, into the settings a calibration takes: for a
// front end that holds the site's other settings itself (the window's
// Calibration tab, whose trackbars give the tuned values).
CalibrationSettings calibrationOf(const SiteSettings& settings);

// `over`'s settings that are given, on top of `base`'s.
SiteSettings overlaid(SiteSettings base, const SiteSettings& over);

// The parsers, one for each form; each throws SettingError naming `field`.
// "Y1-Y2" within the years of a record, the first not after the last;
// nothing for an empty text.
std::optional<YearRange> periodOf(const std::string& field, const std::string& text);
// "", "metric" or "standard".
ClimateUnits climateUnitsOf(const std::string& text);
// KEY=VALUE items, each value finite and within its trackbar's span; a
// value a trackbar stands for to 15 digits is that trackbar value exactly
// (tunedValueOf).
std::vector<std::pair<std::string, double>> tunedValuesOf(const std::string& text);
// KEY=NAME items naming a CSV record's columns.
ClimateColumns climateColumnsOf(const std::string& text);
// A year as typed (blanks around it allowed) within the years of a record,
// FIRST_YEAR to LAST_YEAR; nothing for an empty text.
std::optional<int> yearOf(const std::string& field, const std::string& text);
// The items of a list setting.
std::vector<std::string> listItems(const std::string& text);

// The paths of a Paths setting, blanks around each trimmed, empty ones dropped.
std::vector<std::string> pathItems(const std::string& text);
std::string pathsText(const std::vector<std::string>& paths);

// The text of a list setting from its items, and of a flag.
std::string listText(const std::vector<std::string>& items);
inline std::string flagText(bool on) { return on ? "yes" : ""; }

}  // namespace arbolab

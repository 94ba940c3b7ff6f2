#pragma once
// A site's inputs as the user names them, in any form Arbolab reads, turned
// into what a run takes: per-year climate texts made from a one-file station
// record, a "year index" text made from another chronology form, the
// latitude a station file carries, and the reports that go with them.
#include <optional>
#include <string>
#include <vector>

#include "io/climate_record.hpp"
#include "io/parameter_file.hpp"
#include "io/station/station_forms.hpp"
#include "chronology/chronology_builder.hpp"
#include "run/growth.hpp"
#include "run/other_chronologies.hpp"
#include "run/stand_elevation.hpp"

namespace arbolab {

// The five inputs as typed: parameter file, climate, chronology, latitude, last year.
struct RunInputs {
    std::string parameters, climate, chronology, latitude, endYear;
};

struct SiteOptions {
    ClimateUnits climateUnits = ClimateUnits::Unstated;
    ClimateColumns climateColumns;  // a CSV record's columns, where its header does not name them
    std::optional<int> firstYear;   // default: the file's year, or for a record its first whole year with values
    std::string chronologySeries;   // a name or a number from 1; empty: the first
    ChronologySettings chronology;  // how a chronology is built from ring widths
    // The stand's climate from the station's: temperatures moved by the
    // lapse rate over the height between them, into the temperature offset
    // P27, where the stand's elevation is given (metres; the station's from
    // its record where it carries one). Not given, the stand's elevation is
    // the one the ITRDB metadata beside the chronologies gives, unless
    // standFromMetadata is off (`--stand-elevation none`).
    std::optional<double> standElevation, stationElevation;
    bool standFromMetadata = true;
    double lapseRate = -6.5;        // °C per km
    // The chronologies fitted beside the first: their metadata's elevations
    // join the first's in the stand's.
    std::vector<std::string> moreChronologies;
    // The climate's offset P27 and factor P28 as a calibration fitted them
    // (--tuned P27=…): they replace the file's, after any lapse-rate adjustment.
    std::optional<double> temperatureOffset, precipitationFactor;
};

// Inputs given in memory rather than as files (a package's data frames):
// each one set takes the place of its file, whose name in RunInputs then
// only names it in messages.
struct InMemoryInputs {
    std::optional<ParameterSet> parameters;
    std::optional<ClimateRecord> climate;
    std::optional<ChronologySeries> chronology;  // year and index
};

struct PreparedSite {
    RunInputs typed;               // as the user gave them
    SiteOptions reading;           // how they were read
    RunInputs inputs;              // what the run gets; latitude filled from the station where it was empty
    std::optional<ParameterSet> givenParameters;  // in memory; else read from inputs.parameters
    std::optional<ClimateRecord> record;  // a one-file station record; none for per-year files
    std::string chronologyText;    // "year index" text made from another form; empty for that form itself
    std::string climateKind, chronologyKind;
    bool latitudeFromStation = false;
    std::vector<std::string> chronologyNames;        // every series the chronology file holds
    std::string chronologySeries;                    // the name of the one taken
    std::vector<int> depthYears, depth;              // its sample depth per year, where the file gives it
    std::optional<ChronologyReport> chronologyReport; // for ring widths
    std::vector<std::string> gaps;                    // of the climate over the period (per-year files: after a run)
    std::string climateAdjustment;                    // the lapse-rate adjustment made, or why none; empty: nothing to say
    bool climateAdjusted = false;                     // the adjustment was made (P27 moved)
    LapseAdjustment lapse;                            // the same in figures
    std::vector<std::string> warnings;                // what looks wrong but does not stop the run
    // Chronologies beside the one the run reads: a calibration fits one set
    // to all of them, and each one's r is shown.
    std::vector<OtherChronology> otherChronologies;

    // The parameter set: the one given, or the file's.
    ParameterSet parameterSet() const;
    // Options that make a run read from the texts above; valid while this lives.
    GrowthOptions options(bool writeFiles = true) const;
    // Options that also list what the run reads as missing, for the gaps
    // of per-year files, which come from the run's own reading.
    GrowthOptions options(MissingDaysByYear& missing) const;
    void takeGapsFromRun(const MissingDaysByYear& missing, int firstYear, int lastYear);
};

// A chronology file read in whatever form it is, with the series chosen.
struct LoadedChronology {
    std::string kind;
    bool yearIndex = false;           // already "year index" lines: `series` stays empty
    std::optional<int> firstYear;
    ChronologySeries series;          // the chosen one
    std::vector<std::string> names;   // every series the file holds
    std::optional<ChronologyReport> report;  // for ring widths
    std::optional<double> metadataLatitude;  // of the ITRDB metadata beside ring widths
};
LoadedChronology loadChronology(const std::string& path, const SiteOptions& options);

// Reads and converts the inputs; throws InputError (or ConversionError,
// InputOutputError) naming the file and what is wrong, before any run. The
// first and last year of a station record's period must be years it has
// (ClimateRecord::hasYear): the error says which year to take instead.
// Missing years between them are skipped, as missing per-year files are.
// A latitude more than half a degree from the ITRDB metadata's beside ring
// widths is warned of.
PreparedSite prepareSite(const RunInputs& typed, const SiteOptions& options, InMemoryInputs given = {});

}  // namespace arbolab

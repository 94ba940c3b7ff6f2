#pragma once
// The NOAA template file the ITRDB publishes beside each ring-width file
// (FILE-rwl-noaa.txt beside FILE.rwl): its "#   Key: value" lines name the
// site, the species, the coordinates and the elevation.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arbolab {

struct ItrdbMetadata {
    std::string siteName, location, collection;
    std::string speciesName, commonName, speciesCode;
    std::optional<double> north, south, east, west;  // degrees, north and east positive
    std::optional<double> elevation;                 // metres
    std::string firstYear, lastYear, timeUnit;
    // Lines of the description that lack their "#" (a citation run over
    // lines by the hand that wrote it), read past.
    int linesWithoutHash = 0;
};

// The fields found; nullopt when the text holds none of them. The
// description ends at the first line without "#" that looks like data (a
// tab in it, the age_CE header, or numbers and NA alone) or at any line
// after "# Data:"; a line of prose without "#" before them is a citation
// run over lines, passed over.
std::optional<ItrdbMetadata> parseItrdbMetadata(std::string_view content);

// Where the metadata of a ring-width file would be: "dir/ca616.rwl" ->
// "dir/ca616-rwl-noaa.txt"; empty when the name has no extension.
std::string itrdbMetadataPath(const std::string& rwlPath);

// The metadata beside a ring-width file, read when the file is there.
std::optional<ItrdbMetadata> itrdbMetadataBeside(const std::string& rwlPath);

// The site's latitude: the middle of the northern- and southernmost the
// template gives (one of them where only one is there); nothing without.
std::optional<double> siteLatitude(const ItrdbMetadata& metadata);

// What to tell about the metadata beside a ring-width file, given what
// itrdbMetadataBeside read: that a file there gave nothing, or that lines
// without "#" were read past; empty when there is nothing to tell.
std::string metadataNote(const std::string& rwlPath, const std::optional<ItrdbMetadata>& read);

// Lines for the chronology report: site, species, coordinates and elevation.
std::vector<std::string> metadataLines(const ItrdbMetadata& metadata);

}  // namespace arbolab

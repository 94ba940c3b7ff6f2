#pragma once
// GHCN-Daily's by-year CSV files (by_year/YYYY.csv, and one station's lines
// taken from them): no header, one line per station, date and element.
#include <string>
#include <string_view>

#include "io/climate_record.hpp"
#include "io/station/line_source.hpp"

namespace arbolab {

// A first line ID,YYYYMMDD,ELEMENT,VALUE,…: an 11-character station id, an
// 8-digit date, an element code of 4 capitals or digits, a whole number.
bool looksLikeGhcnByYear(std::string_view firstLine) noexcept;

// The record of `firstLine` and the lines after it, in the layout
// ID,YYYYMMDD,ELEMENT,VALUE,MFLAG,QFLAG,SFLAG,OBS-TIME of the GHCN-Daily
// documentation (Menne et al. 2012, by_year readme): tenths of °C and of mm,
// -9999 or a quality flag (QFLAG) missing, elements other than TMAX, TMIN,
// TAVG and PRCP passed over, rows in any order. One station: a second id is
// an error that says how to keep one.
ClimateRecord readGhcnByYear(LineSource& lines, std::string_view firstLine, const std::string& name);

}  // namespace arbolab

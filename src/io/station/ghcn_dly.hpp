#pragma once
// GHCN-Daily .dly files: fixed columns, one line per station, month and element.
#include <string>
#include <string_view>

#include "io/climate_record.hpp"
#include "io/station/line_source.hpp"

namespace arbolab {

// A first line in the .dly layout: station id, year, month, element code.
bool looksLikeDly(std::string_view firstLine) noexcept;

// The record from `firstLine` and the lines after it (Menne et al. 2012,
// the GHCN-Daily documentation's readme.txt for the layout). Tenths of °C
// and of mm; a value with a quality flag counts as missing.
ClimateRecord readGhcnDly(LineSource& lines, std::string_view firstLine, const std::string& name);

}  // namespace arbolab

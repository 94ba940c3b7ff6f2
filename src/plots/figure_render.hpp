#pragma once
// Figures drawn by Qt's own vector back ends: QSvgGenerator and QPdfWriter.
// Needs a QGuiApplication (fonts).
#include <string>

#include "plots/figure.hpp"

namespace arbolab {

std::string renderFigure(const Figure& figure, FigureFormat format);

}  // namespace arbolab

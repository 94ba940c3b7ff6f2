#pragma once
// For programs that link the calibration library in (the R and Python
// packages), rather than load it from beside the running program: their
// own executable is R's or Python's.
namespace arbolab::api {

// Makes calibrate() call the calibration linked into this program.
void useLinkedCalibration();

}  // namespace arbolab::api

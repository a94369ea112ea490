#pragma once
// Writes a single-precision amount the way the coin labels expect it: a whole number as plain
// decimal digits ("250", "1000000"), anything else with up to seven significant digits
// ("7.5", "1.234568E+08").
#include <string>

std::string formatGeneralNumber(float value);

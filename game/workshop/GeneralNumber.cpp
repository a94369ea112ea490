#include "game/workshop/GeneralNumber.h"

#include <cmath>
#include <cstdio>

std::string formatGeneralNumber(float value) {
    // Whole amounts stay plain digits at any size the labels can hold, so a large balance still
    // parses back as a whole number after a purchase.
    if (std::isfinite(value) && std::nearbyint(value) == value && std::fabs(value) < 2.0e9f) {
        const long long whole = static_cast<long long>(value);
        return std::to_string(whole == 0 ? 0LL : whole);
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
    return buffer;
}

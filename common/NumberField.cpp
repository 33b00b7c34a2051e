/*
 * Reads a dialog field as exactly one finite number, with blanks allowed only around it.
 */
#include "common/NumberField.h"

#include <cmath>
#include <cstdlib>

bool ParseFieldDouble(const std::string& text, double& value) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* endp = nullptr;
    const double v = std::strtod(p, &endp);
    if (endp == p) return false;
    while (*endp == ' ' || *endp == '\t') ++endp;
    // "70abc" stops here at 'a', and "inf" parses but fails the finiteness test.
    if (*endp != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

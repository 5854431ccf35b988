#pragma once

#include "par/parmath.h"

#include <string>

namespace morvessa::par {

// printf into a string, and a double with enough digits to read back the same.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string number(double v);

// The exact table as the terminal shows it, and the same figures as JSON.
std::string exactText(const ExactTable& table);
std::string exactJson(const ExactTable& table);

// A simulation beside the exact figures of its line choice and setting.
std::string simulationText(const Simulation& sim, const ExactTable& exact);
std::string simulationJson(const Simulation& sim, const ExactTable& exact);

} // namespace morvessa::par

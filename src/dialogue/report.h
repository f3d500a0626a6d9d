// The result report: the weights of an accepted request as a table, their
// sum and their length, each line composed in LINE and shown at the cursor.
#pragma once

#include <cstdint>

#include "check.h"
#include "engine/engine.h"
#include "screen/writer.h"

namespace talmo::dialogue {

// The closing figures of the table.
struct Sums {
  double SUMS;  // the sum of S(1..NP)
  double VMAG;  // the square root of the sum of their squares
};

// Each step in the extended format, the square not rounded on its own, each
// running sum and the root rounded to a double where they are stored.
Sums sums_of(const double* S, std::int16_t NP);

// Has the engine compute the weights in the workspace, then shows the table.
void report(const Request& request, engine::Workspace& workspace, char (&LINE)[80],
            screen::Writer& screen);

}  // namespace talmo::dialogue

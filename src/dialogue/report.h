// The result report: the weights of an accepted request as a table, their
// sum and their length, each line composed in LINE and shown at the cursor.
#pragma once

#include <cstdint>

#include "check.h"
#include "dialogue/weights.h"
#include "screen/writer.h"

namespace talmo::dialogue {

// Has the engine compute the weights, then shows the table.
void report(const Request& request, Engine& engine, char (&LINE)[80], screen::Writer& screen);

}  // namespace talmo::dialogue

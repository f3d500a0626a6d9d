// The result report: the weights of an accepted request as a table, their
// sum and their length, each line composed in LINE and shown at the cursor.
#pragma once

#include "check.h"

namespace talmo::dialogue {

void report(const Request& request, char (&LINE)[80]);

}  // namespace talmo::dialogue

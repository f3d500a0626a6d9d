// For the console's tests until they include support/screen.h themselves.
#pragma once

#include "support/screen.h"

namespace talmo::screen::testing {

using support::row_text;

}  // namespace talmo::screen::testing

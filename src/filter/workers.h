// The filter's own sources name the workers by this path.
#pragma once

#include "filter/workers.h"

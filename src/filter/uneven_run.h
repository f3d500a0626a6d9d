// talmo filter on uneven and gappy samples: the text read and written as
// for evenly spaced ones, the samples filtered by an UnevenStream.
#pragma once

#include "filter/run.h"
#include "input_messages.h"

namespace talmo::filter {

// run() for a request with its uneven part.
Status run_uneven(const TextRequest& request, const Messages& messages, int in_fd, int out_fd,
                  const io::Interrupts* interrupts);

}  // namespace talmo::filter

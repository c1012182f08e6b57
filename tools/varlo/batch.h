// Reading every image of a plan with worker threads and handing out the results in input order.
#ifndef VARLO_TOOL_BATCH_H
#define VARLO_TOOL_BATCH_H

#include "inputs.h"
#include "options.h"

namespace varlo_tool {

// Reads the plan's images with up to options.jobs worker threads, one session each, and writes
// every result where the plan says, in input order. Returns the exit status.
int runBatch(const Options &options, const Plan &plan);

}  // namespace varlo_tool

#endif

// Which images one run of varlo reads and where each one's results go.
#ifndef VARLO_TOOL_INPUTS_H
#define VARLO_TOOL_INPUTS_H

#include <string>
#include <vector>

#include "options.h"

namespace varlo_tool {

struct Input {
  // As given or as found in a folder; "-" is standard input.
  std::string path;
  // Where its molfile goes; empty for none (standard output, --json or --sdf instead).
  std::string molfile;
  // Where its overlay picture goes; empty for none.
  std::string overlay;
};

struct Plan {
  std::vector<Input> inputs;
  // More than one image or a folder: results go to files and a summary closes the run.
  bool batch = false;
  // One image without -o, --json or --sdf: its molfile goes to standard output; with --all,
  // the SD records of every input without --json or --sdf.
  bool molfileToStdout = false;
};

// Expands folders into their images, decides every input's destinations and creates the
// folders they need. Returns -1 when the plan holds, or the exit status to end with (bad usage,
// or an output folder that cannot be made), which it has reported.
int makePlan(const Options &options, Plan &plan);

}  // namespace varlo_tool

#endif

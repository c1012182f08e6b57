// Reading one image on the calling thread's session.
#ifndef VARLO_TOOL_READING_H
#define VARLO_TOOL_READING_H

#include <string>
#include <vector>

#include "inputs.h"
#include "options.h"
#include "pages.h"

namespace varlo_tool {

// What became of one input.
struct Reading {
  bool ok = false;
  // Recognised, but less sure than --min-confidence asks.
  bool belowFloor = false;
  std::string molfile;
  bool haveConfidence = false;
  double confidence = 0;
  std::string error;
  double seconds = 0;
  std::string variant;
  std::string diagnostics;
  // With --all: every structure of every page, in page order.
  std::vector<StructureRecord> structures;
};

// Sets up the calling thread's current session for the options: its log, time budget, search
// threads and groups.
// Returns false with the reason in `error`.
bool setUpSession(const Options &options, std::string &error);

// Loads, recognises and judges one image on the calling thread's current session, and writes
// its overlay picture when the input asks for one; with --all, reads every structure of every
// page of the input. Molfiles are the caller's to write.
Reading readImage(const Options &options, const Input &input);

}  // namespace varlo_tool

#endif

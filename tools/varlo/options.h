// The command line of varlo: what it asks for, parsed and checked before any work starts.
#ifndef VARLO_TOOL_OPTIONS_H
#define VARLO_TOOL_OPTIONS_H

#include <string>
#include <vector>

#include "pages.h"

namespace varlo_tool {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Options {
  // Image files and folders, as given.
  std::vector<std::string> inputs;
  // -o: the molfile for one image, the folder of molfiles for several.
  std::string output;
  std::string sdf;
  std::string overlay;
  std::string overlayDir;
  // Worker threads; 0 until parsing sets it (the machine's cores by default).
  int jobs = 0;
  // Threads each image's search runs its variants on (0: the machine's cores); negative until
  // given or until the batch decides it from its number of workers.
  int searchThreads = -1;

  // Any of these asks for one pass with exactly the given settings.
  bool haveConfig = false;
  int config = 0;
  bool allConfigs = false;
  const char *filter = nullptr;
  bool haveLevel = false;
  int level = 0;

  bool haveBudget = false;
  double budget = 0;
  double minConfidence = 0;
  bool json = false;
  // Every structure of every page instead of the largest drawing of the first page.
  bool all = false;
  // The resolution PDF pages are rendered at.
  int dpi = kDefaultDpi;
  // Labels as drawn instead of the atoms they stand for.
  bool asDrawn = false;
  // A group dictionary file to add to the built-in groups.
  std::string groups;
  bool verbose = false;

  bool onePass() const { return haveConfig || allConfigs || filter != nullptr || haveLevel; }
};

// Fills `options` from the arguments. Returns -1 when the work may start, or the exit status to
// end with at once (after --help, --version or bad usage, which it has reported).
int parseArguments(int argc, char **argv, Options &options);

// Reports bad usage on standard error and returns kExitUsage.
int usageError(const std::string &message);

}  // namespace varlo_tool

#endif

/*
 * Turns the command line into an Options value, or into an exit status when the run should end at
 * once. One pass over the arguments matches each against the known options; numbers go through
 * strict parsers, and whatever is not an option is collected as an input. Checks that need the
 * whole line, such as whether an image was given, wait until that pass is over. Bad usage is
 * reported through one function, whose non-negative result tells the caller to stop, while -1
 * means carry on.
 */
#include "options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "varlo_c.h"

namespace varlo_tool {

namespace {

// The limits and defaults quoted here are plain text, while the parser tests --dpi against kMinDpi
// and kMaxDpi and --config against the library's count, so a change to either has to be repeated
// here.
const char kUsage[] =
    "usage: varlo [options] IMAGE\n"
    "       varlo [options] IMAGE|FOLDER ...\n"
    "       varlo --all [options] IMAGE|PDF|FOLDER ...\n"
    "\n"
    "Recognises the chemical structure drawn in IMAGE (PNG, JPEG, TIFF or PNM, told by its\n"
    "content; \"-\" reads it from standard input) and prints it as an MDL molfile with a V3000\n"
    "connection table. By default it reads the page several ways and keeps the most plausible\n"
    "reading; --config, --filter and --level run one pass with exactly those settings instead.\n"
    "With --all it finds every structure on every page (of a multi-page TIFF, of a PDF) and\n"
    "writes one SD record per structure, on standard output unless --sdf or --json says.\n"
    "\n"
    "Several images, or a folder (its image files, in name order), make a batch: the images\n"
    "are read by -j workers at once and each molfile is written as IMAGE.mol next to its\n"
    "image, or into the folder -o names, unless --sdf or --json collects the results instead.\n"
    "One unreadable image never stops a batch; standard error shows a progress bar (on a\n"
    "terminal), every failure and a closing summary.\n"
    "\n"
    "options:\n"
    "  -o PATH               one image: write its molfile to the file PATH instead of standard\n"
    "                        output (to PATH/IMAGE.mol if PATH is a folder or ends in /);\n"
    "                        several: write IMAGE.mol files into the folder PATH (created if\n"
    "                        missing)\n"
    "  --sdf FILE            write every reading into one SD file, in input order, with the\n"
    "                        data fields file and confidence\n"
    "  --json                print one JSON object per input, in input order, instead of the\n"
    "                        molfile: file, ok, molfile, confidence, error, seconds, variant,\n"
    "                        diagnostics\n"
    "  --overlay FILE.png    one image: draw the reading over the page into FILE.png (bonds\n"
    "                        by type, wedges, aromatic bonds, atoms and labels in colour)\n"
    "  --overlay-dir DIR     the same for every image, as DIR/IMAGE.overlay.png\n"
    "  --all                 every structure of every page: SD records with the data fields\n"
    "                        file, page, structure, box and confidence, or with --json one\n"
    "                        line per structure\n"
    "  --dpi N               the resolution PDF pages are rendered at (36 to 1200, default 300)\n"
    "  -j N                  N worker threads (default: the machine's cores)\n"
    "  --search-threads N    threads each image's reading tries its ways on (0: the machine's\n"
    "                        cores; default: the cores shared among the images read at once,\n"
    "                        all of them for one image, 1 for a batch on every core)\n"
    "  --config N            one pass with configuration N (0 to 4)\n"
    "  --filter NAME         one pass, pre-filtering the page: blur, sharp or none\n"
    "  --level N             one pass, binarisation threshold 0 to 255 (negative: automatic)\n"
    "  --all-configs         try configurations 0 to 4 in turn until one recognises the page\n"
    "  --time-budget S       seconds the default search may spend on a page (default 20)\n"
    "  --min-confidence X    a reading less sure than X (0 to 1) counts as a failure and\n"
    "                        writes no molfile\n"
    "  --as-drawn            write labels as drawn (a group label is one atom with the label's\n"
    "                        text) instead of the atoms they stand for\n"
    "  --groups FILE         add the groups of a dictionary file (LABEL SMILES-with-*, a line "
    "each)\n"
    "  -v                    print the recognition log on standard error\n"
    "  -h, --help            print this help and exit\n"
    "  --version             print the version and exit\n"
    "\n"
    "Exit status: 0 every image recognised, 1 any recognition or I/O failure (or a reading\n"
    "below the confidence floor), 2 bad usage.\n";

// The whole text must be one finite number: "2.5" passes, "2.5s" stops before the end, "" converts
// nothing, and "inf" and "nan", which strtod accepts, fall to isfinite. `value` is overwritten
// even on failure.
bool parseDouble(const char *text, double &value) {
  // strtod sets errno on a range error but never clears it, so a leftover ERANGE would reject a
  // good number.
  errno = 0;
  char *end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && errno != ERANGE && std::isfinite(value);
}

// Reads base 10 only, so "010" is 10 and "0x10" is refused at the x. `value` keeps its old content
// on failure.
bool parseInt(const char *text, int &value) {
  errno = 0;
  char *end = nullptr;
  long parsed = std::strtol(text, &end, 10);
  // long can be wider than int, so a number strtol accepts may still not fit; without the bounds
  // the cast below would change it.
  if (end == text || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

}  // namespace

// Returning the status lets a caller report and stop in one return statement.
int usageError(const std::string &message) {
  std::fprintf(stderr, "varlo: %s\nTry 'varlo --help'.\n", message.c_str());
  return kExitUsage;
}

// Arguments are handled left to right, so a repeated option keeps its last value and --help takes
// effect only if nothing before it was wrong. Names must match whole: "-j 4" works, "-j4" is an
// unknown option.
int parseArguments(int argc, char **argv, Options &options) {
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    const char *v = nullptr;
    // Moves the loop's own index on, so the value is not read again as an option. It takes the
    // next argument whatever it looks like, which is what lets "--level -1" through.
    auto value = [&] {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    // An empty path is refused because an empty string in Options means the option was not given.
    auto path = [&](std::string &out) {
      if (!value() || *v == '\0') return false;
      out = v;
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    } else if (arg == "--version") {
      std::printf("varlo %s\n", VARLO_TOOL_VERSION);
      return kExitOk;
    } else if (arg == "-o") {
      if (!path(options.output)) return usageError("missing path after -o");
    } else if (arg == "--sdf") {
      if (!path(options.sdf)) return usageError("missing file after --sdf");
    } else if (arg == "--overlay") {
      if (!path(options.overlay)) return usageError("missing file after --overlay");
    } else if (arg == "--overlay-dir") {
      if (!path(options.overlayDir)) return usageError("missing folder after --overlay-dir");
    } else if (arg == "-j") {
      // 0 is refused here because it marks "not given" for the default chosen after the loop.
      if (!value() || !parseInt(v, options.jobs) || options.jobs < 1)
        return usageError("-j needs a number of workers, at least 1");
    } else if (arg == "--search-threads") {
      // 0 is a real choice here; negative numbers are refused because they mean "not given".
      if (!value() || !parseInt(v, options.searchThreads) || options.searchThreads < 0)
        return usageError("--search-threads needs a number of threads, 0 or more");
    } else if (arg == "--config") {
      if (!value() || !parseInt(v, options.config)) return usageError("--config needs a number");
      if (options.config < 0 || options.config >= varloGetConfigsCount())
        return usageError(std::string("no such configuration: ") + v);
      // The flag is needed because 0 is both the default and a valid configuration.
      options.haveConfig = true;
    } else if (arg == "--filter") {
      if (!value()) return usageError("missing name after --filter");
      // Keeps a pointer into argv rather than a copy, and the name is not checked here. Any
      // non-null pointer makes onePass() true.
      options.filter = v;
    } else if (arg == "--level") {
      if (!value() || !parseInt(v, options.level)) return usageError("--level needs a number");
      options.haveLevel = true;
    } else if (arg == "--all-configs") {
      options.allConfigs = true;
    } else if (arg == "--time-budget") {
      // A budget of 0 is accepted, and haveBudget tells it from the untouched default.
      if (!value() || !parseDouble(v, options.budget) || options.budget < 0)
        return usageError("--time-budget needs a number of seconds");
      options.haveBudget = true;
    } else if (arg == "--min-confidence") {
      // Both ends are allowed. A NaN would slip past these two comparisons, so parseDouble has to
      // refuse it first.
      if (!value() || !parseDouble(v, options.minConfidence) || options.minConfidence < 0 ||
          options.minConfidence > 1)
        return usageError("--min-confidence needs a number from 0 to 1");
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--all") {
      options.all = true;
    } else if (arg == "--dpi") {
      if (!value() || !parseInt(v, options.dpi) || options.dpi < kMinDpi || options.dpi > kMaxDpi)
        return usageError("--dpi needs a resolution from 36 to 1200");
    } else if (arg == "--as-drawn") {
      options.asDrawn = true;
    } else if (arg == "--groups") {
      if (!path(options.groups)) return usageError("missing file after --groups");
    } else if (arg == "-v") {
      options.verbose = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // The size test lets a lone "-" through as standard input. A file whose name starts with a
      // dash has to be given as "./-name".
      return usageError("unknown option " + arg);
    } else {
      options.inputs.push_back(arg);
    }
  }
  // Options and images may come in any order, so this can only be known after the last argument.
  if (options.inputs.empty()) return usageError("no image given");
  if (options.jobs == 0) {
    // hardware_concurrency() may return 0 when the count is unknown, which becomes one worker. The
    // default is capped, so 2048 cores give 1024 workers; a number given with -j is not.
    const unsigned cores = std::thread::hardware_concurrency();
    options.jobs = cores == 0 ? 1 : static_cast<int>(cores > 1024 ? 1024 : cores);
  }
  return -1;
}

}  // namespace varlo_tool

// varlo: recognise the chemical structure drawn in a PNG image and print it as a V3000 molfile.
// A host of the C interface like any other: it uses nothing but varlo_c.h.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "varlo_c.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: varlo [options] IMAGE.png\n"
    "\n"
    "Recognises the chemical structure drawn in IMAGE.png (\"-\" reads the PNG from standard\n"
    "input) and prints it as an MDL molfile with a V3000 connection table.\n"
    "\n"
    "options:\n"
    "  -o FILE          write the molfile to FILE instead of standard output\n"
    "  --config N       use configuration N (0 to 4; default 0)\n"
    "  --filter NAME    pre-filter the page: blur, sharp or none\n"
    "  --level N        binarisation threshold 0 to 255; negative for an automatic one\n"
    "  --all-configs    try configurations 0 to 4 in turn until one recognises the page\n"
    "  -v               print the recognition log on standard error\n"
    "  -h, --help       print this help and exit\n"
    "  --version        print the version and exit\n";

struct Options {
  std::string input;
  std::string output;
  int config = 0;
  bool allConfigs = false;
  const char *filter = nullptr;
  bool haveLevel = false;
  int level = 0;
  bool verbose = false;
};

void printToStderr(const char *line) { std::fputs(line, stderr); }

bool parseInt(const char *text, int &value) {
  errno = 0;
  char *end = nullptr;
  long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

int usageError(const char *message, const char *detail) {
  std::fprintf(stderr, "varlo: %s%s\n%s", message, detail, "Try 'varlo --help'.\n");
  return kExitUsage;
}

// Returns -1 when parsing succeeded, or the exit status to end with.
int parseArguments(int argc, char **argv, Options &options) {
  bool haveInput = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    auto value = [&](const char *&out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const char *v = nullptr;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    } else if (arg == "--version") {
      std::printf("varlo %s\n", VARLO_TOOL_VERSION);
      return kExitOk;
    } else if (arg == "-o") {
      if (!value(v)) return usageError("missing file after ", "-o");
      options.output = v;
    } else if (arg == "--config") {
      if (!value(v) || !parseInt(v, options.config))
        return usageError("--config needs a number", "");
      if (options.config < 0 || options.config >= varloGetConfigsCount())
        return usageError("no such configuration: ", v);
    } else if (arg == "--filter") {
      if (!value(v)) return usageError("missing name after ", "--filter");
      options.filter = v;
    } else if (arg == "--level") {
      if (!value(v) || !parseInt(v, options.level)) return usageError("--level needs a number", "");
      options.haveLevel = true;
    } else if (arg == "--all-configs") {
      options.allConfigs = true;
    } else if (arg == "-v") {
      options.verbose = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option ", arg.c_str());
    } else {
      if (haveInput) return usageError("more than one image given: ", arg.c_str());
      options.input = arg;
      haveInput = true;
    }
  }
  if (!haveInput) return usageError("no image given", "");
  return -1;
}

bool readAll(std::FILE *in, std::vector<unsigned char> &bytes) {
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), in)) > 0) {
    if (bytes.size() + n > static_cast<size_t>(INT_MAX)) return false;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return !std::ferror(in);
}

int fail(const char *what) {
  std::fprintf(stderr, "varlo: %s: %s\n", what, varloGetLastError());
  return kExitFailure;
}

bool configure(const Options &options, int config) {
  if (!varloSetConfigNumber(config)) return false;
  if (options.filter != nullptr && !varloSetFilter(options.filter)) return false;
  if (options.haveLevel && !varloSetBinarizationLevel(options.level)) return false;
  return true;
}

int run(const Options &options) {
  if (options.verbose ? !varloSetLogPrinter(&printToStderr) : !varloDisableLog())
    return fail("cannot set up the log");

  int loaded;
  if (options.input == "-") {
    std::vector<unsigned char> bytes;
    if (!readAll(stdin, bytes)) {
      std::fprintf(stderr, "varlo: cannot read the image from standard input\n");
      return kExitFailure;
    }
    static const unsigned char kNothing = 0;
    loaded = varloLoadPngImageFromBuffer(bytes.empty() ? &kNothing : bytes.data(),
                                         static_cast<int>(bytes.size()));
  } else {
    loaded = varloLoadPngImageFromFile(options.input.c_str());
  }
  if (!loaded) return fail(options.input.c_str());

  bool recognized = false;
  int first = options.allConfigs ? 0 : options.config;
  int last = options.allConfigs ? varloGetConfigsCount() - 1 : options.config;
  for (int config = first; config <= last && !recognized; config++) {
    if (!configure(options, config)) return fail("configuration");
    recognized = varloRecognize() != 0;
    if (!recognized && options.verbose)
      std::fprintf(stderr, "varlo: configuration %d failed: %s\n", config, varloGetLastError());
  }
  if (!recognized) return fail("recognition failed");

  if (!options.output.empty()) {
    if (!varloSaveMolToFile(options.output.c_str())) return fail(options.output.c_str());
    return kExitOk;
  }
  char *molfile = nullptr;
  int length = 0;
  if (!varloSaveMolToBuffer(&molfile, &length)) return fail("cannot write the molfile");
  // The buffer holds the molfile without its final line feed; `length` counts the zero.
  bool written = std::fwrite(molfile, 1, static_cast<size_t>(length - 1), stdout) ==
                     static_cast<size_t>(length - 1) &&
                 std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  varloFreeMolBuffer(molfile);
  if (!written) {
    std::fprintf(stderr, "varlo: cannot write to standard output\n");
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  int status = parseArguments(argc, argv, options);
  if (status >= 0) return status;
  uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  status = run(options);
  varloReleaseSessionId(id);
  return status;
}

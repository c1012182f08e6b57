// varlo: recognise the chemical structure drawn in a PNG image and print it as a V3000 molfile.
// A host of the C interface like any other: it uses nothing but varlo_c.h.
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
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
    "input) and prints it as an MDL molfile with a V3000 connection table. By default it reads\n"
    "the page several ways and keeps the most plausible reading; --config, --filter and\n"
    "--level run one pass with exactly those settings instead.\n"
    "\n"
    "options:\n"
    "  -o FILE               write the molfile to FILE instead of standard output\n"
    "  --config N            one pass with configuration N (0 to 4)\n"
    "  --filter NAME         one pass, pre-filtering the page: blur, sharp or none\n"
    "  --level N             one pass, binarisation threshold 0 to 255 (negative: automatic)\n"
    "  --all-configs         try configurations 0 to 4 in turn until one recognises the page\n"
    "  --time-budget S       seconds the default search may spend on a page (default 20)\n"
    "  --min-confidence X    a reading less sure than X (0 to 1) counts as a failure\n"
    "  --as-drawn            write labels as drawn (a group label is one atom with the label's\n"
    "                        text) instead of the atoms they stand for\n"
    "  --groups FILE         add the groups of a dictionary file (LABEL SMILES-with-*, a line each)\n"
    "  --json                print one JSON object per input instead of the molfile: file, ok,\n"
    "                        molfile, confidence, error, seconds, variant, diagnostics\n"
    "  -v                    print the recognition log on standard error\n"
    "  -h, --help            print this help and exit\n"
    "  --version             print the version and exit\n"
    "\n"
    "Exit status: 0 recognised, 1 recognition or I/O failure (or a reading below the\n"
    "confidence floor), 2 bad usage.\n";

struct Options {
  std::string input;
  std::string output;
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
  bool asDrawn = false;
  const char *groups = nullptr;
  bool verbose = false;

  bool onePass() const { return haveConfig || allConfigs || filter != nullptr || haveLevel; }
};

void printToStderr(const char *line) { std::fputs(line, stderr); }

bool parseDouble(const char *text, double &value) {
  errno = 0;
  char *end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && errno != ERANGE && std::isfinite(value);
}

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
      options.haveConfig = true;
    } else if (arg == "--filter") {
      if (!value(v)) return usageError("missing name after ", "--filter");
      options.filter = v;
    } else if (arg == "--level") {
      if (!value(v) || !parseInt(v, options.level)) return usageError("--level needs a number", "");
      options.haveLevel = true;
    } else if (arg == "--all-configs") {
      options.allConfigs = true;
    } else if (arg == "--time-budget") {
      if (!value(v) || !parseDouble(v, options.budget) || options.budget < 0)
        return usageError("--time-budget needs a number of seconds", "");
      options.haveBudget = true;
    } else if (arg == "--min-confidence") {
      if (!value(v) || !parseDouble(v, options.minConfidence) || options.minConfidence < 0 ||
          options.minConfidence > 1)
        return usageError("--min-confidence needs a number from 0 to 1", "");
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--as-drawn") {
      options.asDrawn = true;
    } else if (arg == "--groups") {
      if (!value(options.groups)) return usageError("missing file after ", "--groups");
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

bool configure(const Options &options, int config) {
  if (!varloSetConfigNumber(config)) return false;
  if (options.filter != nullptr && !varloSetFilter(options.filter)) return false;
  if (options.haveLevel && !varloSetBinarizationLevel(options.level)) return false;
  return true;
}

// What became of one input.
struct Reading {
  bool ok = false;
  std::string molfile;
  bool haveConfidence = false;
  double confidence = 0;
  std::string error;
  double seconds = 0;
  std::string variant;
  std::string diagnostics;
};

std::string lastError(const std::string &what) { return what + ": " + varloGetLastError(); }

bool load(const std::string &input, std::string &error) {
  int loaded;
  if (input == "-") {
    std::vector<unsigned char> bytes;
    if (!readAll(stdin, bytes)) {
      error = "cannot read the image from standard input";
      return false;
    }
    static const unsigned char kNothing = 0;
    loaded = varloLoadPngImageFromBuffer(bytes.empty() ? &kNothing : bytes.data(),
                                         static_cast<int>(bytes.size()));
  } else {
    loaded = varloLoadPngImageFromFile(input.c_str());
  }
  if (!loaded) error = lastError(input);
  return loaded != 0;
}

// One pass with the given settings, or each configuration in turn with --all-configs.
bool recogniseOnePass(const Options &options, std::string &error) {
  const int first = options.allConfigs ? 0 : options.config;
  const int last = options.allConfigs ? varloGetConfigsCount() - 1 : options.config;
  for (int config = first; config <= last; config++) {
    if (!configure(options, config)) {
      error = lastError("configuration");
      return false;
    }
    if (varloRecognize()) return true;
    error = lastError("recognition failed");
    if (options.verbose)
      std::fprintf(stderr, "varlo: configuration %d failed: %s\n", config, varloGetLastError());
  }
  return false;
}

// The value of the first "variant" field of our own diagnostics text.
std::string variantOf(const std::string &diagnostics) {
  const std::string key = "\"variant\":\"";
  const size_t start = diagnostics.find(key);
  if (start == std::string::npos) return std::string();
  std::string name;
  for (size_t i = start + key.size(); i < diagnostics.size() && diagnostics[i] != '"'; i++) {
    if (diagnostics[i] == '\\' && i + 1 < diagnostics.size()) i++;
    name += diagnostics[i];
  }
  return name;
}

Reading read(const Options &options) {
  Reading reading;
  const auto start = std::chrono::steady_clock::now();
  bool recognised = load(options.input, reading.error);
  if (recognised) {
    if (options.onePass()) {
      recognised = recogniseOnePass(options, reading.error);
    } else {
      recognised = varloRecognizeBest() != 0;
      if (!recognised) reading.error = lastError("recognition failed");
    }
  }
  if (recognised) {
    char *text = nullptr;
    int length = 0;
    if (varloGetConfidence(&reading.confidence)) reading.haveConfidence = true;
    if (varloGetDiagnostics(&text, &length)) {
      reading.diagnostics.assign(text, static_cast<size_t>(length - 1));
      varloFreeMolBuffer(text);
      reading.variant = variantOf(reading.diagnostics);
    }
    if (varloSaveMolToBuffer(&text, &length)) {
      // The buffer holds the molfile without its final line feed; `length` counts the zero.
      reading.molfile.assign(text, static_cast<size_t>(length - 1));
      reading.molfile += '\n';
      varloFreeMolBuffer(text);
      reading.ok = true;
    } else {
      reading.error = lastError("cannot write the molfile");
    }
  }
  if (reading.ok && reading.haveConfidence && reading.confidence < options.minConfidence) {
    char text[128];
    std::snprintf(text, sizeof text, "confidence %.3f is below %.3f", reading.confidence,
                  options.minConfidence);
    reading.ok = false;
    reading.error = text;
  }
  reading.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return reading;
}

void appendJsonString(std::string &out, const std::string &text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

std::string jsonLine(const std::string &file, const Reading &r) {
  char number[64];
  std::string line = "{\"file\":";
  appendJsonString(line, file);
  line += r.ok ? ",\"ok\":true,\"molfile\":" : ",\"ok\":false,\"molfile\":";
  if (r.ok)
    appendJsonString(line, r.molfile);
  else
    line += "null";
  line += ",\"confidence\":";
  if (r.haveConfidence) {
    std::snprintf(number, sizeof number, "%.4f", r.confidence);
    line += number;
  } else {
    line += "null";
  }
  line += ",\"error\":";
  if (r.ok)
    line += "null";
  else
    appendJsonString(line, r.error);
  std::snprintf(number, sizeof number, ",\"seconds\":%.3f,\"variant\":", r.seconds);
  line += number;
  if (r.variant.empty())
    line += "null";
  else
    appendJsonString(line, r.variant);
  line += ",\"diagnostics\":";
  line += r.diagnostics.empty() ? "null" : r.diagnostics;
  line += "}\n";
  return line;
}

bool writeAll(std::FILE *out, const std::string &text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

bool writeFile(const std::string &path, const std::string &text) {
  std::FILE *out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = writeAll(out, text);
  return std::fclose(out) == 0 && written;
}

int run(const Options &options) {
  if (options.verbose ? !varloSetLogPrinter(&printToStderr) : !varloDisableLog()) {
    std::fprintf(stderr, "varlo: cannot set up the log: %s\n", varloGetLastError());
    return kExitFailure;
  }
  // Molfiles every reader accepts, unless the labels are wanted as drawn.
  if (!varloSetGroupExpansion(options.asDrawn ? 0 : 1) ||
      (options.groups != nullptr && !varloLoadGroupDictionary(options.groups))) {
    std::fprintf(stderr, "varlo: %s\n", varloGetLastError());
    return kExitFailure;
  }
  if (options.haveBudget && !varloSetTimeBudget(options.budget)) {
    std::fprintf(stderr, "varlo: %s\n", varloGetLastError());
    return kExitUsage;
  }
  const Reading reading = read(options);
  if (reading.ok && !options.output.empty() && !writeFile(options.output, reading.molfile)) {
    std::fprintf(stderr, "varlo: cannot write %s\n", options.output.c_str());
    return kExitFailure;
  }
  if (options.json) {
    if (!writeAll(stdout, jsonLine(options.input, reading))) {
      std::fprintf(stderr, "varlo: cannot write to standard output\n");
      return kExitFailure;
    }
    return reading.ok ? kExitOk : kExitFailure;
  }
  if (!reading.ok) {
    std::fprintf(stderr, "varlo: %s\n", reading.error.c_str());
    return kExitFailure;
  }
  if (options.output.empty() && !writeAll(stdout, reading.molfile)) {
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

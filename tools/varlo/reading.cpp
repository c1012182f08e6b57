/*
 * Turns one input into a Reading through the library's session on the calling thread. The options
 * go into that session through setUpSession, which has to run before readImage. From there an
 * input is loaded, recognised and queried for confidence, diagnostics and molfile, and is last
 * held against the confidence floor. With options.all the whole job goes to readAllStructures
 * instead. Failures travel as a false result plus a text, mostly the library's last message.
 */
#include "reading.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "varlo_c.h"

namespace varlo_tool {

namespace {

void printToStderr(const char *line) { std::fputs(line, stderr); }

std::string lastError(const std::string &what) { return what + ": " + varloGetLastError(); }

bool load(const std::string &input, std::string &error) {
  int loaded;
  if (input == "-") {
    std::vector<char> bytes;
    if (!readStream(stdin, bytes)) {
      error = "cannot read the image from standard input";
      return false;
    }
    static const unsigned char kNothing = 0;
    // An empty vector may return a null data(), so empty input passes the address of a real byte
    // with size 0. The cast to int fits because readStream refuses more than INT_MAX bytes.
    loaded = varloLoadImageFromBuffer(
        bytes.empty() ? &kNothing : reinterpret_cast<const unsigned char *>(bytes.data()),
        static_cast<int>(bytes.size()), 0);
  } else {
    loaded = varloLoadImageFromFile(input.c_str(), 0);
  }
  if (!loaded) {
    error = lastError(input);
    if (error.find("PDF") != std::string::npos) error += " (varlo --all reads every PDF page)";
  }
  return loaded != 0;
}

// Runs again for each configuration tried, so an explicit filter or level is applied on top of
// every one of them.
bool configure(const Options &options, int config) {
  if (!varloSetConfigNumber(config)) return false;
  if (options.filter != nullptr && !varloSetFilter(options.filter)) return false;
  if (options.haveLevel && !varloSetBinarizationLevel(options.level)) return false;
  return true;
}

// One pass with the given settings, or each configuration in turn with --all-configs.
bool recogniseOnePass(const Options &options, std::string &error) {
  const int first = options.allConfigs ? 0 : options.config;
  const int last = options.allConfigs ? varloGetConfigsCount() - 1 : options.config;
  // A setting that is refused ends the loop, while a failed recognition moves on to the next
  // configuration. With four configurations and allConfigs the numbers run from 0 to 3; otherwise
  // first equals last and there is one pass. After a late success `error` still holds the earlier
  // failure, so callers must go by the return value.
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

// The value of the first "variant" field of the library's diagnostics text.
std::string variantOf(const std::string &diagnostics) {
  const std::string key = "\"variant\":\"";
  const size_t start = diagnostics.find(key);
  if (start == std::string::npos) return std::string();
  std::string name;
  // An escaped character is taken without its backslash, so an escaped quote does not end the
  // name.
  for (size_t i = start + key.size(); i < diagnostics.size() && diagnostics[i] != '"'; i++) {
    if (diagnostics[i] == '\\' && i + 1 < diagnostics.size()) i++;
    name += diagnostics[i];
  }
  return name;
}

}  // namespace

bool setUpSession(const Options &options, std::string &error) {
  if (options.verbose ? !varloSetLogPrinter(&printToStderr) : !varloDisableLog()) {
    error = lastError("cannot set up the log");
    return false;
  }
  // A negative thread count means the option was not given; 0 is passed on to the library.
  if ((options.haveBudget && !varloSetTimeBudget(options.budget)) ||
      (options.searchThreads >= 0 && !varloSetSearchThreads(options.searchThreads))) {
    error = varloGetLastError();
    return false;
  }
  // Molfiles every reader accepts, unless the labels are wanted as drawn.
  if (!varloSetGroupExpansion(options.asDrawn ? 0 : 1) ||
      (!options.groups.empty() && !varloLoadGroupDictionary(options.groups.c_str()))) {
    error = varloGetLastError();
    return false;
  }
  return true;
}

namespace {

// Every structure of every page; those less sure than the floor are left out.
void readEveryStructure(const Options &options, const Input &input, Reading &reading) {
  // The floor is inclusive and drops records without making the reading fail, so ok can be true
  // with an empty list. After a failure on a later page, the structures already collected stay in
  // the reading.
  reading.ok = readAllStructures(
      input.path, options.dpi,
      [&](const StructureRecord &record) {
        if (record.confidence >= options.minConfidence) reading.structures.push_back(record);
      },
      reading.error);
}

}  // namespace

Reading readImage(const Options &options, const Input &input) {
  Reading reading;
  const auto start = std::chrono::steady_clock::now();
  // Returns before the floor check at the end, because here each record has already been judged
  // singly.
  if (options.all) {
    readEveryStructure(options, input, reading);
    reading.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return reading;
  }
  bool recognised = load(input.path, reading.error);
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
      // The length includes the closing zero: for "{}" it is 3 and two characters are kept. The
      // buffer is freed before `text` is used again for the molfile.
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
    // A reading below the floor gets its picture too: it shows why it was set aside.
    if (!input.overlay.empty() && !varloSaveOverlayToFile(input.overlay.c_str())) {
      reading.ok = false;
      reading.error = lastError("cannot write the overlay " + input.overlay);
    }
  }
  // A reading without a confidence is not judged. With 0.42 against a floor of 0.5 the error
  // becomes "confidence 0.420 is below 0.500"; belowFloor tells this case from a real failure, and
  // the molfile is kept.
  if (reading.ok && reading.haveConfidence && reading.confidence < options.minConfidence) {
    char text[128];
    std::snprintf(text, sizeof text, "confidence %.3f is below %.3f", reading.confidence,
                  options.minConfidence);
    reading.ok = false;
    reading.belowFloor = true;
    reading.error = text;
  }
  reading.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return reading;
}

}  // namespace varlo_tool

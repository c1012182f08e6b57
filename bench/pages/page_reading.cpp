// Reads every structure on every page of the given image files through the C interface and
// prints one JSON line per structure (file, page, box, confidence, molfile) and one per page
// (its structure count and the seconds it took). bench/pages/score_pages.py runs it on a page
// set and scores the result against the truth; run by hand, never by CTest.
//
//   page_reading [--time-budget S] FILE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "varlo_c.h"
#include "writers.h"

namespace {

std::string jsonString(const char *text) {
  std::string out;
  varlo_tool::appendJsonString(out, text);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  varloDisableLog();
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--time-budget") == 0) {
    varloSetTimeBudget(std::atof(argv[2]));
    first = 3;
  }
  int failures = 0;
  for (int f = first; f < argc; f++) {
    for (int page = 0, pages = 1; page < pages; page++) {
      const auto start = std::chrono::steady_clock::now();
      if (!varloLoadImageFromFile(argv[f], page) || !varloGetPageCount(&pages) ||
          !varloRecognizeAll()) {
        std::printf("{\"file\":%s,\"page\":%d,\"error\":%s}\n", jsonString(argv[f]).c_str(),
                    page + 1, jsonString(varloGetLastError()).c_str());
        failures++;
        break;
      }
      int count = 0;
      varloGetStructureCount(&count);
      for (int i = 0; i < count; i++) {
        int x, y, w, h, length;
        double confidence = 0;
        char *molfile = nullptr;
        varloSelectStructure(i);
        varloGetStructureBox(&x, &y, &w, &h);
        varloGetConfidence(&confidence);
        if (!varloSaveMolToBuffer(&molfile, &length)) continue;
        std::printf(
            "{\"file\":%s,\"page\":%d,\"index\":%d,\"box\":[%d,%d,%d,%d],"
            "\"confidence\":%.4f,\"molfile\":%s}\n",
            jsonString(argv[f]).c_str(), page + 1, i, x, y, w, h, confidence,
            jsonString(molfile).c_str());
        varloFreeMolBuffer(molfile);
      }
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("{\"file\":%s,\"page\":%d,\"structures\":%d,\"seconds\":%.3f}\n",
                  jsonString(argv[f]).c_str(), page + 1, count, seconds);
      std::fflush(stdout);
    }
  }
  varloReleaseSessionId(id);
  return failures == 0 ? 0 : 1;
}

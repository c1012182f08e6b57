// Recognises pages that stress the pipeline and reports the wall time and peak memory of each.
//
//   build/bench/pathological_pages [size] [-v] [--all|--best]
//   build/bench/pathological_pages SIZE --only KIND [--all|--best]   (one page, in this process,
//                                                                     for profilers)
//
// -v: each page's log on standard error; --all: every structure (varloRecognizeAll); --best:
// the best of several readings (varloRecognizeBest, the command line's default); otherwise one
// pass (varloRecognize).
//
// Every page runs in a child process of its own, so the peak resident memory reported is that
// page's alone. KIND is one of noise, black, specks, text.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "varlo_c.h"

namespace {

using Page = std::vector<unsigned char>;

unsigned gState = 2024;
unsigned nextRandom() {
  gState = gState * 1103515245u + 12345u;
  return gState >> 8;
}

void fillRect(Page &page, int size, int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h && y < size; y++)
    for (int x = x0; x < x0 + w && x < size; x++) page[static_cast<size_t>(y) * size + x] = 0;
}

Page noise(int size) {
  Page page(static_cast<size_t>(size) * size);
  for (unsigned char &p : page) p = (nextRandom() & 1) ? 0 : 255;
  return page;
}

Page allBlack(int size) { return Page(static_cast<size_t>(size) * size, 0); }

// Thousands of one- to three-pixel dots on a regular grid with jitter.
Page specks(int size) {
  Page page(static_cast<size_t>(size) * size, 255);
  for (int y = 4; y < size - 4; y += 12)
    for (int x = 4; x < size - 4; x += 12)
      fillRect(page, size, x + static_cast<int>(nextRandom() % 5),
               y + static_cast<int>(nextRandom() % 5), 1 + static_cast<int>(nextRandom() % 3),
               1 + static_cast<int>(nextRandom() % 3));
  return page;
}

// Rows of letter-sized blocks with gaps: a page of dense text, seen as segments.
Page denseText(int size) {
  Page page(static_cast<size_t>(size) * size, 255);
  for (int y = 10; y + 14 < size; y += 22)
    for (int x = 10; x + 10 < size; x += 13) {
      int shape = static_cast<int>(nextRandom() % 4);
      if (shape == 0) {
        fillRect(page, size, x, y, 9, 14);
        fillRect(page, size, x + 2, y + 2, 5, 10);
        for (int yy = y + 2; yy < y + 12; yy++)
          for (int xx = x + 2; xx < x + 7; xx++) page[static_cast<size_t>(yy) * size + xx] = 255;
      } else if (shape == 1) {
        fillRect(page, size, x + 3, y, 3, 14);
      } else if (shape == 2) {
        fillRect(page, size, x, y, 9, 3);
        fillRect(page, size, x, y + 11, 9, 3);
        fillRect(page, size, x + 3, y, 3, 14);
      } else {
        for (int k = 0; k < 14; k++) fillRect(page, size, x + k * 9 / 14, y + k, 3, 1);
      }
    }
  return page;
}

struct Kind {
  const char *name;
  const char *key;
  Page (*make)(int);
};

double seconds(const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; }

void printToStderr(const char *line) { std::fputs(line, stderr); }

enum class Mode { kOnePass, kAll, kBest };

bool recognise(const Page &page, int size, bool verbose, Mode mode) {
  uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  if (verbose)
    varloSetLogPrinter(&printToStderr);
  else
    varloDisableLog();
  if (!varloLoadGreyscaleRawImage(page.data(), size, size)) return false;
  switch (mode) {
    case Mode::kAll:
      return varloRecognizeAll();
    case Mode::kBest:
      return varloRecognizeBest();
    default:
      return varloRecognize();
  }
}

}  // namespace

int main(int argc, char **argv) {
  int size = argc > 1 ? std::atoi(argv[1]) : 2500;
  bool verbose = false;
  Mode mode = Mode::kOnePass;
  const char *only = nullptr;
  for (int i = 2; i < argc; i++) {
    if (std::strcmp(argv[i], "-v") == 0) verbose = true;
    if (std::strcmp(argv[i], "--all") == 0) mode = Mode::kAll;
    if (std::strcmp(argv[i], "--best") == 0) mode = Mode::kBest;
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
  }
  const Kind kinds[] = {{"random noise", "noise", noise},
                        {"all black", "black", allBlack},
                        {"tiny specks", "specks", specks},
                        {"dense text", "text", denseText}};
  if (only != nullptr) {
    for (const Kind &kind : kinds)
      if (std::strcmp(only, kind.key) == 0)
        return recognise(kind.make(size), size, verbose, mode) ? 0 : 1;
    std::fprintf(stderr, "pathological_pages: no page kind %s\n", only);
    return 2;
  }
  std::printf("%-14s %10s %10s %14s  %s\n", "page", "size", "seconds", "peak RSS (MB)", "result");
  for (const Kind &kind : kinds) {
    std::fflush(stdout);
    timeval start, end;
    gettimeofday(&start, nullptr);
    pid_t child = fork();
    if (child == 0) {
      std::_Exit(recognise(kind.make(size), size, verbose, mode) ? 0 : 1);
    }
    int status = 0;
    rusage usage;
    wait4(child, &status, 0, &usage);
    gettimeofday(&end, nullptr);
    std::printf(
        "%-14s %5dx%-5d %10.2f %14.1f  %s\n", kind.name, size, size, seconds(end) - seconds(start),
        usage.ru_maxrss / 1024.0,
        WIFEXITED(status) ? (WEXITSTATUS(status) == 0 ? "recognised" : "failed") : "crashed");
  }
  return 0;
}

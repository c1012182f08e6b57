#ifndef VARLO_CORE_LOG_H
#define VARLO_CORE_LOG_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/exception.h"

namespace varlo {

// Timestamps progress lines of one session and hands each finished line to a printer. Lines
// read "[seconds]   message", optionally followed by " (duration)" of the bracketed stage.
class Log {
 public:
  using Printer = void (*)(const char *line);
  static constexpr int kMessageSize = 1024;

  Log();

  static void stdout_printer(const char *text);

  void setPrinter(Printer printer);
  void reset();
  void mark();
  void print(bool popMark, const char *format, ...) VARLO_PRINTF(3, 4);

  // While `lines` is set, finished lines are appended to it instead of printed: a worker thread
  // of the search keeps its lines until the host's thread prints them in list order.
  void setCapture(std::vector<std::string> *lines) { _capture = lines; }
  // Hands a finished line (one that was captured) to the printer.
  void printLine(const std::string &line);
  bool printing() const { return _printer != nullptr; }

 private:
  // Microseconds of a monotonic clock: a step of the wall clock never shows as a negative or
  // huge duration.
  static uint64_t _getTime();
  static double _toSeconds(uint64_t microseconds);

  std::deque<uint64_t> _marks;
  Printer _printer;
  std::vector<std::string> *_capture = nullptr;
  uint64_t _startTime;
};

}  // namespace varlo

#endif

/*
 * Builds timed progress lines and sends each to the capture list or, without one, to the printer.
 * Marks form a stack, so nested stages close in reverse order of opening.
 */
#include "core/log.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "io/output.h"

namespace varlo {

Log::Log() : _printer(&Log::stdout_printer), _startTime(_getTime()) {}

void Log::stdout_printer(const char *text) { std::fputs(text, stdout); }

void Log::setPrinter(Printer printer) { _printer = printer; }

// Open marks stay, as they hold clock readings rather than offsets from the start.
void Log::reset() { _startTime = _getTime(); }

void Log::mark() { _marks.push_back(_getTime()); }

void Log::print(bool popMark, const char *format, ...) {
  // Read before formatting, so that the work of building the line is not counted.
  uint64_t now = _getTime();
  char message[kMessageSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof(message), format, arguments);
  va_end(arguments);

  std::string line;
  ArrayOutput out(line);
  // The message is appended as it is, so the cut above is the only one it suffers.
  out.printf("[%lf]   ", _toSeconds(now - _startTime));
  out.writeString(message);
  // With no open mark the duration is simply left out.
  if (popMark && !_marks.empty()) {
    uint64_t mark = _marks.back();
    _marks.pop_back();
    out.printf(" (%lf)", _toSeconds(now - mark));
  }
  out.writeCR();
  // Capture wins over the printer; with neither, the line is dropped, though its mark is already
  // popped.
  if (_capture != nullptr)
    _capture->push_back(std::move(line));
  else if (_printer != nullptr)
    _printer(line.c_str());
}

void Log::printLine(const std::string &line) {
  if (_printer != nullptr) _printer(line.c_str());
}

uint64_t Log::_getTime() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

double Log::_toSeconds(uint64_t microseconds) {
  return static_cast<double>(microseconds) / 1000000.0;
}

}  // namespace varlo

// The text forms of a reading and the files they go into.
#ifndef VARLO_TOOL_WRITERS_H
#define VARLO_TOOL_WRITERS_H

#include <cstdio>
#include <string>

#include "reading.h"

namespace varlo_tool {

// One JSON object on one line, ending with a line feed: file, ok, molfile, confidence, error,
// seconds, variant, diagnostics.
std::string jsonLine(const std::string &file, const Reading &reading);

// One SD file record: the molfile, then the data fields file and confidence, then "$$$$".
std::string sdfRecord(const std::string &file, const Reading &reading);

// Writes all of `text` and flushes; false on any failure.
bool writeAll(std::FILE *out, const std::string &text);
// Creates or truncates the file at `path` with `text`; false on any failure.
bool writeFile(const std::string &path, const std::string &text);

}  // namespace varlo_tool

#endif

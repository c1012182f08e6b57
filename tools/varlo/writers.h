// The text forms of a reading and the files they go into.
#ifndef VARLO_TOOL_WRITERS_H
#define VARLO_TOOL_WRITERS_H

#include <cstdio>
#include <string>

#include "pages.h"
#include "reading.h"

namespace varlo_tool {

// One JSON object on one line, ending with a line feed: file, ok, molfile, confidence, error,
// seconds, variant, diagnostics.
std::string jsonLine(const std::string &file, const Reading &reading);

// One SD file record: the molfile, then the data fields file and confidence, then "$$$$".
std::string sdfRecord(const std::string &file, const Reading &reading);

// One structure of a whole page as an SD file record: its molfile, titled with the file, page
// and structure number, and the data fields file, page, structure, box ("x y width height") and
// confidence, ended by "$$$$".
std::string sdfRecord(const StructureRecord &record);

// One structure of a whole page as one line of JSON: file, page, structure, box [x, y, width,
// height], ok (true), molfile, confidence, diagnostics; ended by a line feed.
std::string jsonLine(const StructureRecord &record);

// The failure of an input read for its every structure as one line of JSON: file, ok (false),
// error.
std::string jsonErrorLine(const std::string &file, const std::string &error);

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, other
// bytes (UTF-8 file names) as they are.
void appendJsonString(std::string &out, const std::string &text);

// Writes all of `text` and flushes; false on any failure.
bool writeAll(std::FILE *out, const std::string &text);
// Creates or truncates the file at `path` with `text`; false on any failure.
bool writeFile(const std::string &path, const std::string &text);

}  // namespace varlo_tool

#endif

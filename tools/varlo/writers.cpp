/*
 * Formats readings as JSON lines or SD file records and writes finished text to streams and files.
 * The formatters build a whole string and touch no file, so a caller joins them with writeAll or
 * writeFile. There is one pair of formatters for a Reading and another for a StructureRecord, and
 * both pass names through the same helpers for JSON escaping and for line breaks.
 */
#include "writers.h"

#include <cstring>

namespace varlo_tool {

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

namespace {

// A data value ends at the first empty line, so line breaks in a file name must not reach it.
std::string oneLine(const std::string &text) {
  std::string line = text;
  for (char &c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

}  // namespace

std::string jsonLine(const std::string &file, const Reading &r) {
  char number[64];
  std::string line = "{\"file\":";
  appendJsonString(line, file);
  line += r.ok ? ",\"ok\":true,\"molfile\":" : ",\"ok\":false,\"molfile\":";
  // Exactly one of molfile and error is non-null, chosen by ok. A reading below the floor
  // therefore loses its molfile here but still shows its confidence.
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
  // The diagnostics are already JSON and go in unquoted; an empty text must become null or the
  // line would not parse.
  line += r.diagnostics.empty() ? "null" : r.diagnostics;
  line += "}\n";
  return line;
}

std::string sdfRecord(const std::string &file, const Reading &r) {
  // The molfile has to end with a line feed, as readImage leaves it, or the first data header
  // would join its last line.
  std::string record = r.molfile;
  record += "> <file>\n" + oneLine(file) + "\n\n";
  if (r.haveConfidence) {
    char number[32];
    std::snprintf(number, sizeof number, "%.4f", r.confidence);
    record += std::string("> <confidence>\n") + number + "\n\n";
  }
  record += "$$$$\n";
  return record;
}

std::string sdfRecord(const StructureRecord &r) {
  // The molfile's first line is its title.
  const size_t end = r.molfile.find('\n');
  const char *slash = std::strrchr(r.file.c_str(), '/');
  char title[256];
  std::snprintf(title, sizeof title, "%s page %d structure %d",
                oneLine(slash ? slash + 1 : r.file).c_str(), r.page, r.structure);
  std::string text = title;
  // The rest is taken from the line feed onwards, so that character also ends the new title. For
  // scans/a.pdf, page 2, structure 3, the first line becomes "a.pdf page 2 structure 3".
  text += end == std::string::npos ? std::string("\n") : r.molfile.substr(end);
  char fields[512];
  std::snprintf(fields, sizeof fields,
                "> <page>\n%d\n\n> <structure>\n%d\n\n> <box>\n%d %d %d %d\n\n"
                "> <confidence>\n%.4f\n\n",
                r.page, r.structure, r.x, r.y, r.width, r.height, r.confidence);
  // The path is joined as a string, outside the fixed buffer, which holds only numbers and their
  // headers.
  text += "> <file>\n" + oneLine(r.file) + "\n\n" + fields + "$$$$\n";
  return text;
}

std::string jsonLine(const StructureRecord &r) {
  char numbers[256];
  std::string line = "{\"file\":";
  appendJsonString(line, r.file);
  std::snprintf(numbers, sizeof numbers,
                ",\"page\":%d,\"structure\":%d,\"box\":[%d,%d,%d,%d],\"ok\":true,\"molfile\":",
                r.page, r.structure, r.x, r.y, r.width, r.height);
  line += numbers;
  appendJsonString(line, r.molfile);
  std::snprintf(numbers, sizeof numbers, ",\"confidence\":%.4f,\"diagnostics\":", r.confidence);
  line += numbers;
  line += r.diagnostics.empty() ? "null" : r.diagnostics;
  line += "}\n";
  return line;
}

std::string jsonErrorLine(const std::string &file, const std::string &error) {
  std::string line = "{\"file\":";
  appendJsonString(line, file);
  line += ",\"ok\":false,\"error\":";
  appendJsonString(line, error);
  line += "}\n";
  return line;
}

bool writeAll(std::FILE *out, const std::string &text) {
  // Flushing here brings out errors that buffering would otherwise hide until later, such as a
  // full disk.
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

bool writeFile(const std::string &path, const std::string &text) {
  // Binary mode keeps line feeds as they are on platforms that would translate them.
  std::FILE *out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = writeAll(out, text);
  // fclose stands first in the condition so that the file is closed even after a failed write.
  return std::fclose(out) == 0 && written;
}

}  // namespace varlo_tool

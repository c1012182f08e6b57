#ifndef VARLO_CORE_JSON_TEXT_H
#define VARLO_CORE_JSON_TEXT_H

#include <cstdio>
#include <string>

namespace varlo {

// Appends `text` as a JSON string. Label letters are single bytes of no known encoding: bytes
// outside printable ASCII are escaped as code points of their own value, so the text stays
// ASCII and valid whatever a drawing made of them.
inline void appendJsonString(std::string &out, const std::string &text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace varlo

#endif

/*
 * Reads bytes from a file or a memory block and turns them into binary values, lines, words and
 * numbers. The base class builds its readers on primitives such as read(), lookNext(), seek() and
 * isEOF(), which the file and buffer scanners override, so both sources parse alike. Text numbers
 * are first collected as characters and then converted by strtol or strtod with a range check.
 * Each scanner keeps one position that its calls share: reading advances it, peeking leaves it in
 * place. Running out of data inside read() throws IOException.
 */
#include "io/scanner.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/c_locale.h"
#include "core/exception.h"

namespace varlo {

namespace {

bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool isSignOrDigit(int c) { return isDigit(c) || c == '+' || c == '-'; }

// Parses the leading decimal integer of `text` the way "%d" does, refusing values outside int.
bool parseInt(const std::string &text, int &value) {
  // strtol reports overflow only through errno, which it never clears, so errno is zeroed first.
  // The INT_MIN and INT_MAX tests matter where long is wider than int: 3000000000 fits a 64-bit
  // long but is refused here. Trailing characters are ignored, so "12-3" gives 12, and `value` is
  // untouched on failure.
  const char *begin = text.c_str();
  char *end = nullptr;
  errno = 0;
  long parsed = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}

// Parses the leading decimal number of `text` the way "%lf" does, with a decimal point whatever
// the host's locale; a number too large for a double is refused.
bool parseDouble(const std::string &text, double &value) {
  CLocale cLocale;
  const char *begin = text.c_str();
  char *end = nullptr;
  double parsed = std::strtod(begin, &end);
  // An overflowing number comes back from strtod as infinity, which isfinite() rejects.
  if (end == begin || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// Both read() overrides cast the length to size_t, where a negative number would become an
// enormous count.
void checkLength(int length) {
  if (length < 0) throw IOException("negative length %d in read()", length);
}

}  // namespace

Scanner::~Scanner() = default;

int Scanner::readByte() {
  unsigned char c;
  read(1, &c);
  return c;
}

// Requests the whole length, not what remains, so on a non-empty source the position must be 0 or
// read() throws. An unlimited buffer reports -1 and yields an empty text.
void Scanner::readAll(std::string &text) {
  int n = length();
  text.resize(static_cast<size_t>(n < 0 ? 0 : n));
  if (n > 0) read(n, &text[0]);
}

char Scanner::readChar() {
  char c;
  read(1, &c);
  return c;
}

void Scanner::readCharsFix(int count, char *destination) { read(count, destination); }

uint16_t Scanner::readBinaryWord() {
  unsigned char b[2];
  read(2, b);
  // Assembling from single bytes gives the same result on any host byte order: 0x34 0x12 becomes
  // 0x1234.
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Scanner::readBinaryDword() {
  unsigned char b[4];
  read(4, b);
  // The casts come before the shifts because a byte of 128 or more, shifted by 24 as a signed int,
  // would not fit.
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

int32_t Scanner::readBinaryInt() {
  uint32_t bits = readBinaryDword();
  int32_t value;
  // Copies the bit pattern unchanged, so 0xFFFFFFFF becomes -1 without a narrowing conversion.
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

float Scanner::readBinaryFloat() {
  uint32_t bits = readBinaryDword();
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Values below 128 take one byte. Otherwise the first byte, less 128, is the high part and the
// second the low part: 0x81 0x05 gives 1 * 256 + 5 = 261. The largest result is 32767.
int Scanner::readPackedShort() {
  int b = readByte();
  if (b < 128) return b;
  return (b - 128) * 256 + readByte();
}

// Returns true only when a line break was consumed; a last line without one leaves the position at
// the end and returns false. CR LF and LF CR each count as one break.
bool Scanner::skipString() {
  if (isEOF()) return false;
  char c;
  for (;;) {
    if (isEOF()) return false;
    c = readChar();
    if (c == '\n' || c == '\r') break;
  }
  int next = lookNext();
  if ((c == '\n' && next == '\r') || (c == '\r' && next == '\n')) skip(1);
  return true;
}

// A break at the very end still counts as a single line: "abc\n" gives true, "abc\nd" false. The
// position is restored afterwards.
bool Scanner::isSingleLine(Scanner &scanner) {
  int position = scanner.tell();
  scanner.skipString();
  bool eof = scanner.isEOF();
  scanner.seek(position, SEEK_SET);
  return eof;
}

void Scanner::skipSpace() {
  for (;;) {
    int c = lookNext();
    // isspace() is undefined for negative values other than EOF, and lookNext() returns bytes from
    // 128 up as negative, hence the cast.
    if (c == -1 || !std::isspace(static_cast<unsigned char>(c))) return;
    skip(1);
  }
}

void Scanner::readString(std::string &text, bool zeroTerminate) {
  text.clear();
  while (!isEOF()) {
    char c = readChar();
    if (c == '\n') break;
    if (c == '\r') {
      if (lookNext() == '\n') skip(1);
      break;
    }
    text.push_back(c);
  }
  // The added zero is part of the string, so size() is one more than the line's length.
  if (zeroTerminate) text.push_back('\0');
}

// The delimiter stays unread and leading ones are not skipped, so a call that starts on a
// delimiter yields only the closing zero. With a delimiter list, a zero byte also ends the word,
// because strchr() matches the list's own terminator.
void Scanner::readWord(std::string &text, const char *delimiters) {
  text.clear();
  while (!isEOF()) {
    int c = lookNext();
    if (c == -1) break;
    if (delimiters == nullptr) {
      if (std::isspace(static_cast<unsigned char>(c))) break;
    } else if (std::strchr(delimiters, c) != nullptr) {
      break;
    }
    text.push_back(readChar());
  }
  text.push_back('\0');
}

unsigned Scanner::readUnsigned() {
  unsigned value = 0;
  bool digits = false;
  while (!isEOF()) {
    char c = readChar();
    if (!isDigit(c)) {
      // Hands the first non-digit back to the next reader: "17x" returns 17 with the position on
      // 'x'.
      seek(-1, SEEK_CUR);
      break;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
    digits = true;
  }
  if (!digits) throw IOException("readUnsigned(): no digits");
  return value;
}

// Unlike readInt(), consumes the character that ends the number: after "12,34" returns 12, the
// position is on '3'.
int Scanner::readInt1() {
  std::string collected;
  while (!isEOF()) {
    char c = readChar();
    if (!isSignOrDigit(c)) break;
    collected.push_back(c);
  }
  int value;
  if (!parseInt(collected, value))
    throw IOException("readInt(): error parsing %s", collected.c_str());
  return value;
}

int Scanner::readInt() {
  std::string collected;
  // The first character is consumed even when it is no part of a number, so one separator may
  // precede it. On "12,34" the first call returns 12 and stops at ','; the second drops the ','
  // and returns 34.
  char c = readChar();
  if (isSignOrDigit(c)) collected.push_back(c);
  while (isDigit(lookNext())) collected.push_back(readChar());
  int value;
  if (!parseInt(collected, value))
    throw IOException("readInt(): error parsing %s", collected.c_str());
  return value;
}

double Scanner::readDouble() {
  std::string collected;
  while (!isEOF()) {
    char c = readChar();
    if (!isSignOrDigit(c) && c != '.') break;
    collected.push_back(c);
  }
  double value;
  if (!parseDouble(collected, value))
    throw IOException("readDouble(): error parsing %s", collected.c_str());
  return value;
}

// Success consumes the character after the number, as readDouble() does; failure returns to the
// starting position and leaves `value` unchanged.
bool Scanner::tryReadDouble(double &value) {
  int position = tell();
  std::string collected;
  while (!isEOF()) {
    char c = readChar();
    if (!isSignOrDigit(c) && c != '.') break;
    collected.push_back(c);
  }
  if (parseDouble(collected, value)) return true;
  seek(position, SEEK_SET);
  return false;
}

FileScanner::FileScanner(const std::string &path)
    : _file(std::fopen(path.c_str(), "rb")), _length(0) {
  if (_file == nullptr) throw FileNotFoundException("can't open file %s", path.c_str());
  long size = -1;
  if (std::fseek(_file, 0, SEEK_END) == 0) size = std::ftell(_file);
  if (size < 0 || size > INT_MAX || std::fseek(_file, 0, SEEK_SET) != 0) {
    // The destructor does not run when a constructor throws, so the file is closed here.
    std::fclose(_file);
    _file = nullptr;
    throw IOException("can't measure file %s", path.c_str());
  }
  _length = static_cast<int>(size);
}

FileScanner::~FileScanner() {
  if (_file != nullptr) std::fclose(_file);
}

void FileScanner::read(int length, void *destination) {
  checkLength(length);
  if (length == 0) return;
  if (std::fread(destination, 1, static_cast<size_t>(length), _file) != static_cast<size_t>(length))
    throw IOException("FileScanner::read() error");
}

void FileScanner::skip(int count) {
  // fseek() itself allows moving past the end of a file, so the target is checked against the
  // length measured at opening.
  long target = std::ftell(_file) + static_cast<long>(count);
  if (target < 0 || target > _length || std::fseek(_file, count, SEEK_CUR) != 0)
    throw IOException("skip() passes after end of file");
}

bool FileScanner::isEOF() {
  if (_file == nullptr) return true;
  return std::ftell(_file) == _length;
}

int FileScanner::lookNext() {
  char c;
  if (std::fread(&c, 1, 1, _file) != 1) return -1;
  std::fseek(_file, -1, SEEK_CUR);
  return static_cast<signed char>(c);
}

void FileScanner::seek(int offset, int from) {
  long long base = from == SEEK_SET ? 0 : from == SEEK_CUR ? std::ftell(_file) : _length;
  // Unlike the memory scanner, a file seeks from its end the POSIX way: forward by `offset`.
  long long target = base + offset;
  if (target < 0 || target > _length)
    throw IOException("size = %d, offset = %lld after seek()", _length, target);
  std::fseek(_file, static_cast<long>(target), SEEK_SET);
}

int FileScanner::length() { return _length; }

int FileScanner::tell() { return static_cast<int>(std::ftell(_file)); }

BufferScanner::BufferScanner(const char *data, int length) { _init(data, length); }

BufferScanner::BufferScanner(const unsigned char *data, int length) {
  _init(reinterpret_cast<const char *>(data), length);
}

BufferScanner::BufferScanner(const char *text) {
  if (text == nullptr) throw IOException("incorrect parameters in BufferScanner constructor");
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(INT_MAX))
    throw IOException("incorrect parameters in BufferScanner constructor");
  _init(text, static_cast<int>(n));
}

// Keeps a pointer into `text` without copying, so the string must not be destroyed or reallocated
// while the scanner is in use.
BufferScanner::BufferScanner(const std::string &text) {
  if (text.size() > static_cast<size_t>(INT_MAX))
    throw IOException("incorrect parameters in BufferScanner constructor");
  _init(text.data(), static_cast<int>(text.size()));
}

void BufferScanner::_init(const char *data, int length) {
  if (length < -1 || (length > 0 && data == nullptr))
    throw IOException("incorrect parameters in BufferScanner constructor");
  _data = data;
  _length = length;
  _pos = 0;
}

void BufferScanner::read(int length, void *destination) {
  checkLength(length);
  // Compared as a remaining count, so that a huge length cannot overflow the sum.
  if (_limited() && length > _length - _pos) throw IOException("BufferScanner::read() error");
  // Returns before memcpy(), which must not be given a null pointer even for zero bytes; an empty
  // buffer may have null data.
  if (length == 0) return;
  std::memcpy(destination, _data + _pos, static_cast<size_t>(length));
  _pos += length;
}

void BufferScanner::skip(int count) {
  long long target = static_cast<long long>(_pos) + count;
  if (target < 0 || (_limited() && target > _length))
    throw IOException("skip() passes after end of buffer");
  _pos = static_cast<int>(target);
}

bool BufferScanner::isEOF() {
  if (!_limited()) throw IOException("isEOF() called to unlimited buffer");
  return _pos >= _length;
}

int BufferScanner::lookNext() {
  if (_limited() && _pos >= _length) return -1;
  return static_cast<signed char>(_data[_pos]);
}

void BufferScanner::seek(int offset, int from) {
  long long target;
  if (from == SEEK_SET) {
    target = offset;
  } else if (from == SEEK_CUR) {
    target = static_cast<long long>(_pos) + offset;
  } else {
    if (!_limited()) throw IOException("can not seek from end: buffer is unlimited");
    // The offset counts backwards from the end: with a length of 100, an offset of 4 goes to 96.
    target = static_cast<long long>(_length) - offset;
  }
  if (target < 0 || (_limited() && target > _length) || target > INT_MAX)
    throw IOException("size = %d, offset = %lld after seek()", _length, target);
  _pos = static_cast<int>(target);
}

int BufferScanner::length() { return _length; }

int BufferScanner::tell() { return _pos; }

// Returns 0 to 255, whereas lookNext() gives the same byte as a signed value.
int BufferScanner::readByte() {
  if (_limited() && _pos >= _length) throw IOException("readByte(): end of buffer");
  return static_cast<unsigned char>(_data[_pos++]);
}

const char *BufferScanner::curptr() const { return _data + _pos; }

}  // namespace varlo

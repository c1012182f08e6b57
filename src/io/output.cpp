/*
 * Sends bytes, numbers and formatted text to a file, a string or standard output. The Output
 * helpers reduce each value to a block of bytes and pass it to write(), which each of the three
 * sinks implements for its own target. The file sink must be opened first, by the constructor
 * taking a path or by reopen(), and can be opened again after close(). The other two need no
 * opening and refuse seek().
 */
#include "io/output.h"

#include <cstdint>
#include <cstring>

namespace varlo {

namespace {

// Runs before a length is cast to size_t, where -1 would turn into a huge count.
void checkLength(int length) {
  if (length < 0) throw IOException("negative length %d in write()", length);
}

// Writes the bytes of a value least significant first, whatever the host's byte order.
template <typename Bits, typename T>
void writeLittleEndian(Output &out, T value) {
  static_assert(sizeof(Bits) == sizeof(T), "bit pattern must match the value's size");
  Bits bits;
  std::memcpy(&bits, &value, sizeof(T));
  unsigned char bytes[sizeof(T)];
  // Shifting the unsigned pattern gives the same order on every host: the int 258 (0x00000102) is
  // written as 02 01 00 00, and -2 as FE FF FF FF.
  for (size_t i = 0; i < sizeof(T); i++) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  out.write(bytes, static_cast<int>(sizeof(T)));
}

}  // namespace

Output::~Output() = default;

void Output::writeByte(unsigned char value) { write(&value, 1); }

void Output::writeChar(char value) { write(&value, 1); }

void Output::writeCR() { writeChar('\n'); }

void Output::writeBinaryInt(int value) { writeLittleEndian<uint32_t>(*this, value); }

void Output::writeDouble(double value) { writeLittleEndian<uint64_t>(*this, value); }

void Output::writeString(const char *text) { write(text, static_cast<int>(std::strlen(text))); }

void Output::writeString(const std::string &text) {
  write(text.data(), static_cast<int>(text.size()));
}

void Output::writeStringCR(const char *text) {
  writeString(text);
  writeCR();
}

// The added 1 covers the terminating zero, so "ab" writes three bytes and an empty text still
// writes one.
void Output::writeStringZ(const char *text) {
  write(text, static_cast<int>(std::strlen(text)) + 1);
}

// Relies on seek(), so it throws on ArrayOutput and StandardOutput even for a count of 0.
void Output::skip(int count) { seek(count, SEEK_CUR); }

void Output::printf(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vprintf(format, arguments);
  va_end(arguments);
}

void Output::vprintf(const char *format, va_list arguments) {
  char buffer[kFormatBufferSize];
  int n = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  if (n < 0) return;
  // vsnprintf returns the length the full text needs, not what it stored, so without this clamp
  // write() would read past the buffer. Longer text is cut.
  if (n > kFormatBufferSize - 1) n = kFormatBufferSize - 1;
  write(buffer, n);
}

FileOutput::FileOutput() : _file(nullptr) {}

FileOutput::FileOutput(const std::string &path) : _file(std::fopen(path.c_str(), "wb")) {
  if (_file == nullptr) throw FileNotFoundException("%s", path.c_str());
}

// A failure of this last flush goes unreported; call close() first to learn of it.
FileOutput::~FileOutput() {
  if (_file != nullptr) std::fclose(_file);
}

void FileOutput::reopen(const std::string &path) {
  if (_file != nullptr) {
    std::fclose(_file);
    _file = nullptr;
  }
  _file = std::fopen(path.c_str(), "wb");
  if (_file == nullptr) throw FileNotFoundException("can't open file %s", path.c_str());
}

void FileOutput::write(const void *data, int length) {
  if (_file == nullptr) throw LogicException("FileOutput isn't opened");
  checkLength(length);
  if (length == 0) return;
  if (std::fwrite(data, 1, static_cast<size_t>(length), _file) != static_cast<size_t>(length))
    throw IOException("file writing error");
}

void FileOutput::seek(int offset, int from) {
  if (_file == nullptr) throw LogicException("FileOutput isn't opened");
  std::fseek(_file, offset, from);
}

int FileOutput::tell() {
  if (_file == nullptr) throw LogicException("FileOutput isn't opened");
  return static_cast<int>(std::ftell(_file));
}

void FileOutput::flush() {
  if (_file == nullptr) throw LogicException("FileOutput isn't opened");
  if (std::fflush(_file) != 0) throw IOException("file writing error");
}

void FileOutput::close() {
  if (_file == nullptr) throw LogicException("FileOutput isn't opened");
  // Both calls run before any throw, so the handle is released and cleared even when flushing
  // fails, and the destructor can't close it twice.
  bool flushed = std::fflush(_file) == 0;
  bool closed = std::fclose(_file) == 0;
  _file = nullptr;
  if (!flushed || !closed) throw IOException("file writing error");
}

ArrayOutput::ArrayOutput(std::string &text) : _text(text) { _text.clear(); }

void ArrayOutput::write(const void *data, int length) {
  checkLength(length);
  _text.append(static_cast<const char *>(data), static_cast<size_t>(length));
}

void ArrayOutput::seek(int, int) { throw Exception("no seek in Array Output"); }

int ArrayOutput::tell() { return static_cast<int>(_text.size()); }

StandardOutput::StandardOutput() : _count(0) {}

void StandardOutput::write(const void *data, int length) {
  checkLength(length);
  if (length == 0) return;
  if (std::fwrite(data, 1, static_cast<size_t>(length), stdout) != static_cast<size_t>(length))
    throw IOException("error writing in standard output");
  // Reached only after a complete write, so tell() counts the bytes this object wrote in full, not
  // other output to stdout.
  _count += length;
}

void StandardOutput::seek(int, int) { throw LogicException("no seek in standard output"); }

int StandardOutput::tell() { return _count; }

}  // namespace varlo

#ifndef VARLO_IO_OUTPUT_H
#define VARLO_IO_OUTPUT_H

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/exception.h"

namespace varlo {

// The library's byte sink. Formatting operations are built on the three primitives.
class Output {
 public:
  static constexpr int kFormatBufferSize = 1024;

  virtual ~Output();
  virtual void write(const void *data, int length) = 0;
  // `from` is SEEK_SET, SEEK_CUR or SEEK_END.
  virtual void seek(int offset, int from) = 0;
  virtual int tell() = 0;

  void writeByte(unsigned char value);
  void writeChar(char value);
  void writeCR();
  void writeBinaryInt(int value);
  void writeDouble(double value);
  void writeString(const char *text);
  void writeString(const std::string &text);
  void writeStringCR(const char *text);
  void writeStringZ(const char *text);
  void skip(int count);
  // Output longer than 1023 characters is cut to 1023.
  void printf(const char *format, ...) VARLO_PRINTF(2, 3);
  void vprintf(const char *format, va_list arguments) VARLO_PRINTF(2, 0);
};

class FileOutput : public Output {
 public:
  FileOutput();
  // Creates or truncates the file at `path`, used literally.
  explicit FileOutput(const std::string &path);
  ~FileOutput() override;

  void reopen(const std::string &path);
  void write(const void *data, int length) override;
  void seek(int offset, int from) override;
  int tell() override;
  void flush();
  // Flushes and closes the file, reporting a failure that a plain destruction would lose (a
  // full disk shows up only when the buffered bytes are finally written).
  void close();

 private:
  std::FILE *_file;
};

// Appends to a text owned by the caller, which must outlive the output.
class ArrayOutput : public Output {
 public:
  explicit ArrayOutput(std::string &text);

  void write(const void *data, int length) override;
  void seek(int offset, int from) override;
  int tell() override;

 private:
  std::string &_text;
};

class StandardOutput : public Output {
 public:
  StandardOutput();

  void write(const void *data, int length) override;
  void seek(int offset, int from) override;
  int tell() override;

 private:
  int _count;
};

}  // namespace varlo

#endif

#ifndef VARLO_IO_SCANNER_H
#define VARLO_IO_SCANNER_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace varlo {

// The library's byte source: a reader with a position, and readers for little-endian values,
// lines, words and decimal numbers built on a few primitives.
class Scanner {
 public:
  virtual ~Scanner();

  // Copies exactly `length` bytes to `destination` and advances.
  virtual void read(int length, void *destination) = 0;
  virtual void skip(int count) = 0;
  virtual bool isEOF() = 0;
  // The next byte as a signed character value, or -1 at the end; does not advance.
  virtual int lookNext() = 0;
  // `from` is SEEK_SET, SEEK_CUR or SEEK_END.
  virtual void seek(int offset, int from) = 0;
  virtual int length() = 0;
  virtual int tell() = 0;
  virtual int readByte();
  virtual void readAll(std::string &text);

  char readChar();
  void readCharsFix(int count, char *destination);
  uint16_t readBinaryWord();
  uint32_t readBinaryDword();
  int32_t readBinaryInt();
  float readBinaryFloat();
  int readPackedShort();

  bool skipString();
  static bool isSingleLine(Scanner &scanner);
  void skipSpace();
  void readString(std::string &text, bool zeroTerminate);
  void readWord(std::string &text, const char *delimiters);

  unsigned readUnsigned();
  int readInt();
  int readInt1();
  double readDouble();
  bool tryReadDouble(double &value);
};

class FileScanner : public Scanner {
 public:
  // Opens the file at `path`, used literally.
  explicit FileScanner(const std::string &path);
  ~FileScanner() override;
  FileScanner(const FileScanner &) = delete;
  FileScanner &operator=(const FileScanner &) = delete;

  void read(int length, void *destination) override;
  void skip(int count) override;
  bool isEOF() override;
  int lookNext() override;
  void seek(int offset, int from) override;
  int length() override;
  int tell() override;

 private:
  std::FILE *_file;
  int _length;
};

// Reads a block of memory that the caller keeps alive. A length of -1 means unlimited (no end
// checks), which is only for trusted internal data: outside data is always given its length.
class BufferScanner : public Scanner {
 public:
  BufferScanner(const char *data, int length);
  BufferScanner(const unsigned char *data, int length);
  explicit BufferScanner(const char *text);
  explicit BufferScanner(const std::string &text);

  void read(int length, void *destination) override;
  void skip(int count) override;
  bool isEOF() override;
  int lookNext() override;
  void seek(int offset, int from) override;
  int length() override;
  int tell() override;
  int readByte() override;

  const char *curptr() const;

 private:
  void _init(const char *data, int length);
  bool _limited() const { return _length >= 0; }

  const char *_data;
  int _length;
  int _pos;
};

}  // namespace varlo

#endif

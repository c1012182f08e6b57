/*
 * Checks how the scanners parse text and binary values, and above all where each call leaves the
 * read position. Most tests run on a memory buffer, the last two on files. Failures are reported
 * as exceptions, and the tests then look at the message or at the position, because callers may go
 * on reading after a failed attempt.
 */
#include "io/scanner.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/exception.h"
#include "support/temp_path.h"

using namespace varlo;

TEST(BufferScanner, ReadIntStopsBeforeTheFirstOtherCharacter) {
  const char data[] = {'1', '2', ' ', 'a', 'b'};
  BufferScanner s(data, 5);
  EXPECT_EQ(s.readInt(), 12);
  EXPECT_EQ(s.tell(), 2);
  // readInt1 also consumes the character after the number, so it ends at 3 where readInt ends at
  // 2.
  BufferScanner s1(data, 5);
  EXPECT_EQ(s1.readInt1(), 12);
  EXPECT_EQ(s1.tell(), 3);
}

TEST(BufferScanner, NumberReadersRejectWhatTheyCannotParse) {
  struct Case {
    const char *text;
    const char *message;
  };
  // The message quotes what was collected: nothing for a letter, all digits for a number too large
  // for int, and the bare sign.
  const Case cases[] = {
      {"x", "IOException: readInt(): error parsing "},
      {"99999999999999999999", "IOException: readInt(): error parsing 99999999999999999999"},
      {"-", "IOException: readInt(): error parsing -"},
  };
  for (const Case &c : cases) {
    BufferScanner s(c.text);
    try {
      s.readInt();
      FAIL() << c.text;
    } catch (const IOException &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  BufferScanner none("abc");
  EXPECT_THROW(none.readUnsigned(), IOException);
  BufferScanner d("..");
  EXPECT_THROW(d.readDouble(), IOException);
}

TEST(BufferScanner, LongNumbersAreCollectedWhole) {
  // The value is close to 1/9 however many digits follow, but all 5000 have to be consumed as one
  // number.
  std::string digits = "0." + std::string(5000, '1') + "x";
  BufferScanner s(digits);
  EXPECT_NEAR(s.readDouble(), 0.1111111111, 1e-9);
  // 400 nines exceed the largest double, about 1.8e308, and must be refused instead of becoming
  // infinity.
  std::string huge = std::string(400, '9') + " ";
  BufferScanner h(huge);
  EXPECT_THROW(h.readDouble(), IOException);
}

TEST(BufferScanner, DoublesUseADecimalPointAndTryReadRewinds) {
  BufferScanner s("-1.25;2.5");
  EXPECT_DOUBLE_EQ(s.readDouble(), -1.25);
  // The semicolon is passed without a skip() between the two reads.
  EXPECT_DOUBLE_EQ(s.readDouble(), 2.5);
  BufferScanner t("x1");
  double v = 0;
  EXPECT_FALSE(t.tryReadDouble(v));
  EXPECT_EQ(t.tell(), 0);
}

TEST(BufferScanner, PackedShortAndBinaryReaders) {
  const unsigned char packed[] = {0x81, 0x02, 0x05};
  BufferScanner s(packed, 3);
  // A set high bit announces a second byte: 0x81 gives 1 without that bit, and 1 * 256 + 2 = 258.
  // The byte 0x05 has it clear and stands for itself.
  EXPECT_EQ(s.readPackedShort(), 258);
  EXPECT_EQ(s.readPackedShort(), 5);
  const unsigned char bin[] = {0x01, 0x02, 0xff, 0xff, 0xff, 0xff};
  BufferScanner b(bin, 6);
  EXPECT_EQ(b.readBinaryWord(), 0x0201);
  EXPECT_EQ(b.readBinaryInt(), -1);
}

TEST(BufferScanner, PositionsNeverLeaveTheBuffer) {
  const char data[10] = {};
  BufferScanner s(data, 10);
  // With SEEK_END the offset counts back from the end, 10 - 2 = 8, unlike fseek, where a positive
  // offset goes beyond it.
  s.seek(2, SEEK_END);
  EXPECT_EQ(s.tell(), 8);
  try {
    s.skip(20);
    FAIL();
  } catch (const IOException &e) {
    EXPECT_STREQ(e.what(), "IOException: skip() passes after end of buffer");
  }
  EXPECT_EQ(s.tell(), 8);
  EXPECT_THROW(s.skip(-9), IOException);
  EXPECT_THROW(s.seek(-1, SEEK_SET), IOException);
  EXPECT_THROW(s.seek(11, SEEK_SET), IOException);
  // Position 8 plus INT_MAX does not fit an int, so the limit has to hold without that sum
  // wrapping around.
  EXPECT_THROW(s.seek(INT_MAX, SEEK_CUR), IOException);
  EXPECT_EQ(s.tell(), 8);
  char out[4];
  EXPECT_THROW(s.read(INT_MAX, out), IOException);
  EXPECT_THROW(s.read(-1, out), IOException);
  s.read(2, out);
  EXPECT_TRUE(s.isEOF());
  EXPECT_EQ(s.lookNext(), -1);
  EXPECT_THROW(s.readByte(), IOException);
}

TEST(BufferScanner, ConstructorRejectsInconsistentParameters) {
  EXPECT_THROW(BufferScanner(static_cast<const char *>(nullptr), 3), IOException);
  EXPECT_THROW(BufferScanner("abc", -2), IOException);
  // A length of -1 means that the end is unknown. Construction works, but whatever needs the end,
  // such as isEOF() or seeking from it, throws.
  BufferScanner unlimited("abc", -1);
  try {
    unlimited.isEOF();
    FAIL();
  } catch (const IOException &e) {
    EXPECT_STREQ(e.what(), "IOException: isEOF() called to unlimited buffer");
  }
  EXPECT_THROW(unlimited.seek(0, SEEK_END), IOException);
}

TEST(BufferScanner, LinesAndWords) {
  BufferScanner s("ab\r\ncd");
  std::string line;
  s.readString(line, false);
  EXPECT_EQ(line, "ab");
  // Both characters of the line end are consumed, though neither is stored.
  EXPECT_EQ(s.tell(), 4);
  BufferScanner w("abc;def");
  std::string word;
  w.readWord(word, ",;");
  // readWord stores a terminating zero in the string and leaves the delimiter unread.
  EXPECT_EQ(word, std::string("abc\0", 4));
  EXPECT_EQ(w.lookNext(), ';');
  BufferScanner l("one\ntwo");
  EXPECT_FALSE(Scanner::isSingleLine(l));
  // The look ahead for a second line must put the position back.
  EXPECT_EQ(l.tell(), 0);
  EXPECT_TRUE(l.skipString());
  EXPECT_TRUE(Scanner::isSingleLine(l));
  BufferScanner sp("  \t x");
  sp.skipSpace();
  EXPECT_EQ(sp.lookNext(), 'x');
}

TEST(BufferScanner, HighBytesLookNegative) {
  const unsigned char data[] = {200};
  BufferScanner s(data, 1);
  // As a signed char 200 is 200 - 256 = -56, while readByte gives the unsigned value.
  EXPECT_EQ(s.lookNext(), static_cast<signed char>(200));
  EXPECT_EQ(s.readByte(), 200);
}

TEST(FileScanner, ReadsAFileAndReportsItsEnd) {
  std::string path = varlo::test::tempPrefix() + "varlo_scanner_test.txt";
  {
    std::ofstream f(path, std::ios::binary);
    f << "12 abc";
  }
  FileScanner s(path);
  EXPECT_EQ(s.length(), 6);
  EXPECT_EQ(s.readInt(), 12);
  EXPECT_EQ(s.lookNext(), ' ');
  std::string rest;
  s.skip(1);
  s.readString(rest, false);
  EXPECT_EQ(rest, "abc");
  EXPECT_TRUE(s.isEOF());
  EXPECT_THROW(s.skip(1), IOException);
  char c;
  EXPECT_THROW(s.read(1, &c), IOException);
  EXPECT_THROW(s.seek(-1, SEEK_SET), IOException);
  std::remove(path.c_str());
}

TEST(FileScanner, MissingFileIsNamed) {
  try {
    FileScanner s("/nonexistent-varlo/file.png");
    FAIL();
  } catch (const FileNotFoundException &e) {
    EXPECT_STREQ(e.what(), "FileNotFoundException: can't open file /nonexistent-varlo/file.png");
  }
}

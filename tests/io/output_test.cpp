/*
 * Checks the three output sinks, a string, standard output and a file, for the bytes they write,
 * the position they report and the exceptions they throw. A file output has to be opened before
 * use, and errors of buffered writes may appear only when it is closed.
 */
#include "io/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_path.h"

using namespace varlo;

TEST(ArrayOutput, BindingEmptiesTheTextAndWritesAppend) {
  std::string text = "old";
  ArrayOutput out(text);
  EXPECT_TRUE(text.empty());
  out.writeStringZ("abc");
  // The length is given because the terminating zero is part of the output: 4 bytes here, and 6
  // after "d" and its line end.
  EXPECT_EQ(text, std::string("abc\0", 4));
  out.writeStringCR("d");
  EXPECT_EQ(out.tell(), 6);
  EXPECT_THROW(out.seek(0, SEEK_SET), Exception);
}

TEST(ArrayOutput, BinaryValuesAreLittleEndian) {
  std::string text;
  ArrayOutput out(text);
  out.writeBinaryInt(1);
  out.writeBinaryInt(-2);
  out.writeDouble(1.0);
  // -2 is fe ff ff ff and 1.0 ends in f0 3f, its sign and exponent bytes. The explicit length of 4
  // + 4 + 8 = 16 keeps the zeros in the string.
  EXPECT_EQ(text,
            std::string("\x01\x00\x00\x00\xfe\xff\xff\xff\x00\x00\x00\x00\x00\x00\xf0\x3f", 16));
}

TEST(ArrayOutput, PrintfIsCutTo1023Characters) {
  std::string text;
  ArrayOutput out(text);
  std::string big(1500, 'z');
  out.printf("%s", big.c_str());
  EXPECT_EQ(text.size(), 1023u);
}

TEST(Output, NegativeLengthIsRefusedBySink) {
  std::string text;
  ArrayOutput array(text);
  EXPECT_THROW(array.write("x", -1), IOException);
  StandardOutput standard;
  EXPECT_THROW(standard.write("x", -1), IOException);
}

TEST(StandardOutput, TellCountsWrittenBytes) {
  StandardOutput out;
  ::testing::internal::CaptureStdout();
  out.writeString("abc");
  out.writeString("de");
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "abcde");
  EXPECT_EQ(out.tell(), 5);
  EXPECT_THROW(out.seek(0, SEEK_SET), LogicException);
}

TEST(FileOutput, WritesFileAndClosesCleanly) {
  std::string path = varlo::test::tempPrefix() + "varlo_output_test.bin";
  {
    FileOutput out(path);
    out.writeString("hello");
    out.writeCR();
    EXPECT_EQ(out.tell(), 6);
    // Closed before the file is read back, so that the buffered bytes are in it.
    out.close();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "hello\n");
  std::remove(path.c_str());
}

TEST(FileOutput, MissingDirectoryNamesThePath) {
  std::string path = "/nonexistent-dir-of-varlo/x.mol";
  try {
    FileOutput out(path);
    FAIL();
  } catch (const FileNotFoundException &e) {
    EXPECT_EQ(std::string(e.what()), "FileNotFoundException: " + path);
  }
}

TEST(FileOutput, UnopenedOutputRefusesWork) {
  FileOutput out;
  EXPECT_THROW(out.writeString("x"), LogicException);
  EXPECT_THROW(out.tell(), LogicException);
}

TEST(FileOutput, FullDiskIsReportedNotSwallowed) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
  FileOutput out("/dev/full");
  // This write stands outside the try block and must succeed; the device refuses the bytes when
  // close() flushes them.
  out.writeString("buffered bytes that can never reach the device");
  try {
    out.close();
    FAIL();
  } catch (const IOException &e) {
    EXPECT_STREQ(e.what(), "IOException: file writing error");
  }
}

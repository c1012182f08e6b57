/*
 * Checks the text the exception classes build: a printf-style message gets the class name and a
 * colon in front, and an exception made without arguments carries the class name alone. The tests
 * also fix the base classes a handler may catch by and the length limit of the text.
 */
#include "core/exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace varlo;

TEST(Exception, FormattedTextJoinsKindWordAndMessage) {
  EXPECT_STREQ(LogicException("Invalid config number").what(),
               "LogicException: Invalid config number");
  EXPECT_STREQ(Exception("plain %d", 5).what(), "Exception: plain 5");
  EXPECT_STREQ(InvalidNameException("Name %s\n", "Key").what(), "InvalidNameException: Name Key\n");
  EXPECT_STREQ(NoResultException("caused by: %s", "inner").what(),
               "NoResultException: caused by: inner");
}

TEST(Exception, DefaultTextIsTheClassName) {
  EXPECT_STREQ(Exception().what(), "Exception");
  EXPECT_STREQ(NullPointerException().what(), "NullPointerException");
  EXPECT_STREQ(UnderflowException().what(), "UnderflowException");
  EXPECT_STREQ(NoContourException().what(), "NoContourException");
  // The kind leaves off the "Exception" ending that what() shows.
  EXPECT_STREQ(NoContourException().kind(), "NoContour");
}

TEST(Exception, CaughtThroughItsBases) {
  try {
    throw FileNotFoundException("%s", "/no/such/file");
  } catch (const IOException &e) {
    // Read through the base reference, the text still names the class that was thrown.
    EXPECT_STREQ(e.what(), "FileNotFoundException: /no/such/file");
  }
  EXPECT_THROW(throw LabelException("x"), OCRException);
  EXPECT_THROW(throw InvalidNameException("x"), LogicException);
  EXPECT_THROW(throw DivizionByZeroException(), Exception);
}

TEST(Exception, OutsideTextIsNeverAFormat) {
  // A path full of directives stays literal text.
  EXPECT_STREQ(FileNotFoundException("%s", "%s%n%d").what(), "FileNotFoundException: %s%n%d");
}

TEST(Exception, LongMessagesAreCutTo1023Characters) {
  std::string longText(1500, 'x');
  IOException e("%s", longText.c_str());
  // The limit covers the prefix too: its 13 characters leave room for 1010 of the 1500.
  EXPECT_EQ(std::string(e.what()).size(), 1023u);
  EXPECT_EQ(std::string(e.what()).substr(0, 13), "IOException: ");
}

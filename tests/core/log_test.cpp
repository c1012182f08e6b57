/*
 * Checks the lines a Log hands to its printer: elapsed seconds in brackets, three spaces, the
 * message and, when a mark is popped, the time since that mark in parentheses. The printer is a
 * free function, so the lines go to a shared vector that the fixture empties before each test.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace varlo;

namespace {

std::vector<std::string> gLines;

void collect(const char *line) { gLines.push_back(line); }

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLines.clear();
    log.setPrinter(&collect);
  }
  Log log;
};

}  // namespace

TEST_F(LogTest, LineCarriesSecondsSinceResetAndMessage) {
  log.reset();
  log.print(false, "abc");
  ASSERT_EQ(gLines.size(), 1u);
  // Four zero decimals mean that the line must be stamped less than 100 microseconds after the
  // reset.
  EXPECT_TRUE(std::regex_match(gLines[0], std::regex(R"(\[0\.0000\d\d\]   abc\n)"))) << gLines[0];
}

TEST_F(LogTest, PopMarkAppendsTheBracketedDuration) {
  log.mark();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  log.print(true, "stage %d", 1);
  ASSERT_EQ(gLines.size(), 1u);
  // The duration may run from 0.500000 to 0.599999, which leaves the sleep just under 0.1 seconds
  // to overrun.
  EXPECT_TRUE(
      std::regex_match(gLines[0], std::regex(R"(\[\d+\.\d{6}\]   stage 1 \(0\.5\d{5}\)\n)")))
      << gLines[0];
}

TEST_F(LogTest, PopMarkWithoutMarksPrintsThePlainLine) {
  log.print(true, "plain");
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_TRUE(std::regex_match(gLines[0], std::regex(R"(\[\d+\.\d{6}\]   plain\n)"))) << gLines[0];
}

TEST_F(LogTest, NullPrinterPrintsNothingButStillPopsMarks) {
  log.mark();
  log.mark();
  log.setPrinter(nullptr);
  // This takes the inner mark although nothing is printed, so "outer" gets the first mark and
  // "none left" finds no mark to pop.
  log.print(true, "silent");
  EXPECT_TRUE(gLines.empty());
  log.setPrinter(&collect);
  log.print(true, "outer");
  log.print(true, "none left");
  ASSERT_EQ(gLines.size(), 2u);
  EXPECT_NE(gLines[0].find("outer ("), std::string::npos);
  EXPECT_EQ(gLines[1].find(" ("), std::string::npos);
}

TEST_F(LogTest, LongMessageIsCutTo1023CharactersBeforeAssembly) {
  std::string text(1500, 'y');
  log.print(false, "%s", text.c_str());
  ASSERT_EQ(gLines.size(), 1u);
  size_t start = gLines[0].find("   ") + 3;
  // The time stamp and the final line feed are left out of the count, so the limit applies to the
  // message alone.
  EXPECT_EQ(gLines[0].size() - start - 1, 1023u);
  EXPECT_EQ(gLines[0].back(), '\n');
}

/*
 * Drives the C interface as a host program would and checks its return codes, 1 for success and 0
 * for failure, its error text and the pointer a host may attach to a session. Calls act on the
 * session the calling thread has selected, so an identifier is allocated, selected, used and then
 * released. The fixture's tests start with that session selected, while the others manage their
 * own identifiers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/session_fixture.h"
#include "varlo_c.h"

namespace {

using SessionApi = SessionTest;

}  // namespace

TEST_F(SessionApi, FreshSessionSaysNoErrorAndKeepsTheLastFailure) {
  EXPECT_STREQ(varloGetLastError(), "No error");
  EXPECT_EQ(varloSetConfigNumber(5), 0);
  EXPECT_STREQ(varloGetLastError(), "LogicException: Invalid config number");
  // A successful call leaves the earlier error text in place, so the return code, not the text,
  // tells whether a call failed.
  EXPECT_EQ(varloSetConfigNumber(1), 1);
  EXPECT_STREQ(varloGetLastError(), "LogicException: Invalid config number");
}

TEST_F(SessionApi, HostDataRoundTrips) {
  // The non-null start value shows that the getter writes null for a session without host data
  // instead of leaving the argument untouched.
  void *got = reinterpret_cast<void *>(0x1);
  EXPECT_EQ(varloGetSessionSpecificData(&got), 1);
  EXPECT_EQ(got, nullptr);
  int marker = 0;
  EXPECT_EQ(varloSetSessionSpecificData(&marker), 1);
  EXPECT_EQ(varloGetSessionSpecificData(&got), 1);
  EXPECT_EQ(got, &marker);
  // A null output pointer is accepted and still counts as success.
  EXPECT_EQ(varloGetSessionSpecificData(nullptr), 1);
}

TEST_F(SessionApi, SelectingAgainKeepsTheRecord) {
  int marker = 0;
  varloSetSessionSpecificData(&marker);
  varloSetSessionId(_id);
  void *got = nullptr;
  varloGetSessionSpecificData(&got);
  EXPECT_EQ(got, &marker);
}

TEST_F(SessionApi, FilterTextIsCopiedAndNullIsRefused) {
  EXPECT_EQ(varloGetConfigsCount(), 5);
  std::string *name = new std::string("blur");
  EXPECT_EQ(varloSetFilter(name->c_str()), 1);
  delete name;  // the session must not read the host's freed text
  EXPECT_EQ(varloSetFilter(nullptr), 0);
  EXPECT_STREQ(varloGetLastError(), "NullPointerException: filter name is null");
  EXPECT_EQ(varloSetBinarizationLevel(-1), 1);
  EXPECT_EQ(varloSetLogPrinter(nullptr), 1);
}

TEST(SessionApiNoSession, CallsFailWithoutASelectedSession) {
  uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  // Releasing the selected session leaves this thread with none, so the session calls below return
  // 0; the count of configurations needs no session.
  varloReleaseSessionId(id);
  EXPECT_EQ(varloSetConfigNumber(0), 0);
  EXPECT_EQ(varloDisableLog(), 0);
  EXPECT_EQ(varloSetSessionSpecificData(nullptr), 0);
  EXPECT_STREQ(varloGetLastError(), "No session selected");
  EXPECT_EQ(varloGetConfigsCount(), 5);
}

TEST(SessionApiRelease, ReleasingAnotherSessionKeepsTheCurrentOne) {
  uint64_t kept = varloAllocSessionId();
  uint64_t other = varloAllocSessionId();
  varloSetSessionId(other);
  // Selected last, so that the session released below is not the thread's current one.
  varloSetSessionId(kept);
  int marker = 0;
  varloSetSessionSpecificData(&marker);
  varloReleaseSessionId(other);
  // The thread's selection ends with any release, but the kept session's record survives.
  varloSetSessionId(kept);
  void *got = nullptr;
  EXPECT_EQ(varloGetSessionSpecificData(&got), 1);
  EXPECT_EQ(got, &marker);
  varloReleaseSessionId(kept);
}

TEST(SessionApiThreads, SessionsOnSeveralThreadsDoNotInterfere) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([t, &failures] {
      uint64_t id = varloAllocSessionId();
      varloSetSessionId(id);
      varloDisableLog();
      // Each running thread has its own variable, so reading back a different address would mean
      // that sessions mix.
      int mine = t;
      for (int r = 0; r < kRounds; r++) {
        varloSetSessionSpecificData(&mine);
        // Numbers 0 to 4 are valid: with t = 3 and r = 2 the remainder is 5, so 0 is expected.
        if (varloSetConfigNumber((t + r) % 7) != ((t + r) % 7 < 5 ? 1 : 0)) failures++;
        void *got = nullptr;
        varloGetSessionSpecificData(&got);
        if (got != &mine) failures++;
        std::string error = varloGetLastError();
        // Both texts are right, since "No error" lasts only until the session's first invalid
        // number.
        if (error != "No error" && error != "LogicException: Invalid config number") failures++;
      }
      varloReleaseSessionId(id);
    });
  }
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

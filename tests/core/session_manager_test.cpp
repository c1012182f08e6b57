/*
 * Checks how the one SessionManager hands out identifiers, ties the calling thread to a session
 * through setSID and gives access to that session's settings, log and recognizer. Released
 * identifiers are reused before new ones are counted. The manager lives as long as the process, so
 * tests that expect exact numbers run in a fresh process, while the others work with whatever
 * identifier they get.
 */
#include "core/session_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/exception.h"

using namespace varlo;

namespace {

SessionManager &manager() { return SessionManager::getInstance(); }

// Runs `body` in a freshly started copy of this test program, where no identifier was handed
// out yet, and expects it to exit with 0.
template <typename Body>
void inFreshProcess(Body body) {
  // The "fast" style would merely fork, and the child would inherit a manager that earlier tests
  // had already used.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's memory is out of the parent's reach, so the result of the body travels as the exit
  // code.
  EXPECT_EXIT(std::exit(body() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace

TEST(SessionManagerDeathTest, FreshProcessCountsFromZeroAndReusesInReleaseOrder) {
  inFreshProcess([] {
    std::vector<uint64_t> got;
    for (int i = 0; i < 3; i++) got.push_back(manager().allocSID());
    manager().releaseSID(1);
    manager().releaseSID(0);
    for (int i = 0; i < 3; i++) got.push_back(manager().allocSID());
    // 1 was released before 0, so they come back in that order, and then counting goes on with 3.
    return got == std::vector<uint64_t>{0, 1, 2, 1, 0, 3};
  });
}

TEST(SessionManagerDeathTest, CountingSkipsAnIdentifierSelectedWithoutAllocation) {
  inFreshProcess([] {
    for (int i = 0; i < 7; i++) manager().allocSID();
    // 0 to 6 are taken and 7 would come next; selecting it makes it live, so the count must step
    // over it.
    manager().setSID(7);
    return manager().allocSID() == 8;
  });
}

TEST(SessionManager, ReleasedIdentifierSelectedAgainIsNotHandedOutTwice) {
  uint64_t a = manager().allocSID();
  manager().releaseSID(a);
  manager().setSID(a);  // live again while still queued as free
  // The queued identifier must be passed over here, or two users would share one session.
  uint64_t b = manager().allocSID();
  EXPECT_NE(a, b);
  manager().releaseSID(b);
  manager().releaseSID(a);
}

TEST(SessionManager, ReleasingTwiceComplainsOnStandardError) {
  uint64_t id = manager().allocSID();
  manager().releaseSID(id);
  ::testing::internal::CaptureStderr();
  // The second release throws nothing; its one visible effect here is the message.
  manager().releaseSID(id);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Trying to release unallocated session " + std::to_string(id) + "\n");
}

TEST(SessionManager, AccessorsFailAfterReleaseUntilTheThreadSelectsAgain) {
  uint64_t id = manager().allocSID();
  manager().setSID(id);
  EXPECT_NO_THROW(getSettings());
  manager().releaseSID(id);
  try {
    getSettings();
    FAIL();
  } catch (const LogicException &e) {
    EXPECT_STREQ(e.what(), "LogicException: Using getSettings() without started session");
  }
  try {
    getLog();
    FAIL();
  } catch (const LogicException &e) {
    EXPECT_STREQ(e.what(), "LogicException: Using getLog() without started session");
  }
  try {
    getRecognizer();
    FAIL();
  } catch (const LogicException &e) {
    EXPECT_STREQ(e.what(), "LogicException: Using getRecognizer() without started session");
  }
  // Only the thread's selection was lost, so choosing another session makes the accessors work
  // again.
  uint64_t other = manager().allocSID();
  manager().setSID(other);
  EXPECT_NO_THROW(getLog());
  manager().releaseSID(other);
}

TEST(SessionManager, SelectingTwiceKeepsTheSameSessionObject) {
  uint64_t id = manager().allocSID();
  manager().setSID(id);
  VarloSession *first = manager().currentSession();
  // The stored value backs up the pointer comparison, since a new session could be placed at the
  // old address.
  getSettings().set<int>("Marker", 42);
  manager().setSID(id);
  EXPECT_EQ(manager().currentSession(), first);
  EXPECT_EQ(getSettings()["Marker"].intValue, 42);
  EXPECT_EQ(manager().getSID(), id);
  manager().releaseSID(id);
}

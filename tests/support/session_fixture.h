#ifndef VARLO_TESTS_SUPPORT_SESSION_FIXTURE_H
#define VARLO_TESTS_SUPPORT_SESSION_FIXTURE_H

#include <gtest/gtest.h>

#include "varlo_c.h"

// Gives every test its own selected session with a silent log, released afterwards.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _id = varloAllocSessionId();
    varloSetSessionId(_id);
    varloDisableLog();
  }
  void TearDown() override { varloReleaseSessionId(_id); }

  uint64_t _id = 0;
};

#endif

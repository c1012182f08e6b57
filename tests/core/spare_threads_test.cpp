#include "core/spare_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace varlo {
namespace {

// Runs a share-out and records which items were visited, how often, and on how many threads.
struct Visits {
  std::vector<std::atomic<int>> counts;
  std::mutex lock;
  std::set<std::thread::id> threads;

  explicit Visits(int items) : counts(static_cast<size_t>(items)) {}
  void run(SpareThreads *spare, int grain) {
    SpareThreads::share(spare, static_cast<int>(counts.size()), grain, [&](int begin, int end) {
      {
        std::lock_guard<std::mutex> guard(lock);
        threads.insert(std::this_thread::get_id());
      }
      for (int i = begin; i < end; i++) counts[static_cast<size_t>(i)]++;
    });
  }
  bool eachOnce() const {
    for (const std::atomic<int> &c : counts)
      if (c.load() != 1) return false;
    return true;
  }
};

TEST(SpareThreadsTest, EveryItemIsVisitedOnceAndTheThreadsComeBack) {
  struct Case {
    int lent, items, grain;
    bool shared;  // more than the caller's thread may take part
  } cases[] = {
      {8, 1000, 10, true}, {8, 3, 1, true},    {8, 7, 10, false},
      {0, 1000, 1, false}, {1, 1000, 1, true}, {8, 1, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lent << " lent, " << c.items << " items by " << c.grain);
    SpareThreads spare(c.lent);
    for (int round = 0; round < 3; round++) {
      Visits visits(c.items);
      visits.run(&spare, c.grain);
      EXPECT_TRUE(visits.eachOnce());
      if (!c.shared) {
        EXPECT_EQ(visits.threads.size(), 1u);
      }
      EXPECT_LE(visits.threads.size(), static_cast<size_t>(c.lent + 1));
      EXPECT_EQ(spare.available(), c.lent);
    }
  }
  // Without any spare threads the work runs whole, on the caller's thread.
  Visits alone(50);
  alone.run(nullptr, 1);
  EXPECT_TRUE(alone.eachOnce());
  ASSERT_EQ(alone.threads.size(), 1u);
  EXPECT_EQ(*alone.threads.begin(), std::this_thread::get_id());
}

TEST(SpareThreadsTest, TakingNeverLendsMoreThanThereAre) {
  SpareThreads spare(3);
  EXPECT_EQ(spare.take(2), 2);
  EXPECT_EQ(spare.take(5), 1);
  EXPECT_EQ(spare.take(1), 0);
  EXPECT_EQ(spare.take(-1), 0);
  spare.giveBack(3);
  EXPECT_EQ(spare.available(), 3);
  // With every thread taken a share-out runs on the caller's thread alone.
  EXPECT_EQ(spare.take(3), 3);
  Visits visits(100);
  visits.run(&spare, 1);
  EXPECT_TRUE(visits.eachOnce());
  EXPECT_EQ(visits.threads.size(), 1u);
  EXPECT_EQ(spare.available(), 0);
}

TEST(SpareThreadsTest, AFailingRangeIsRethrownAfterTheOthersRan) {
  SpareThreads spare(4);
  std::atomic<int> visited{0};
  EXPECT_THROW(SpareThreads::share(&spare, 400, 1,
                                   [&](int begin, int end) {
                                     visited += end - begin;
                                     if (begin == 0) throw std::runtime_error("bad range");
                                   }),
               std::runtime_error);
  EXPECT_EQ(visited.load(), 400);
  EXPECT_EQ(spare.available(), 4);
}

TEST(SpareThreadsTest, SeveralThreadsShareOutAtOnce) {
  // The passes of a search share out their stages at the same time, from threads of their own.
  SpareThreads spare(6);
  std::vector<std::thread> passes;
  std::atomic<int> failures{0};
  for (int p = 0; p < 4; p++)
    passes.emplace_back([&] {
      for (int round = 0; round < 20; round++) {
        Visits visits(500);
        visits.run(&spare, 5);
        if (!visits.eachOnce()) failures++;
      }
    });
  for (std::thread &pass : passes) pass.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(spare.available(), 6);
}

}  // namespace
}  // namespace varlo

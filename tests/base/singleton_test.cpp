// Process-wide singletons: one creation under concurrency, newest-first destruction,
// throwing constructors and re-creation after a teardown.
#include "base/object/single_instance.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Filled by the destructors below while DestroyAllInstances runs, so its order is the order of
// destruction.
std::vector<std::string> destroyed;

// Each N is a type of its own, with its own singleton and its own counter. The counter is not
// reset between tests.
template <int N>
struct Tracked {
  static inline int constructions = 0;
  Tracked() { ++constructions; }
  ~Tracked() { destroyed.push_back("T" + std::to_string(N)); }
};

// Uses another singleton for the first time inside its constructor.
struct Outer {
  // Tracked<2> is complete before Outer is, so it counts as the older one and is destroyed after
  // it.
  Outer() { Base::single_instance<Tracked<2>>::instance(); }
  ~Outer() { destroyed.push_back("Outer"); }
};

struct Throwing {
  // Only the first attempt throws, so a second call can succeed.
  static inline int attempts = 0;
  Throwing() {
    if (++attempts == 1) throw std::runtime_error("first construction fails");
  }
};

// Its destructor asks for a singleton that the teardown has already destroyed.
struct LateUser {
  static inline bool saw_null = false;
  ~LateUser() { saw_null = Base::single_instance<Tracked<3>>::instance() == nullptr; }
};

class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the clear, because the destructors it runs write to the list.
    Base::DestroyAllInstances();
    destroyed.clear();
  }
  void TearDown() override { Base::DestroyAllInstances(); }
};

TEST_F(SingletonTest, ConcurrentFirstCallsConstructOnceAndAgreeOnThePointer) {
  constexpr int kThreads = 8;
  std::vector<Tracked<1>*> seen(kThreads);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot and the slots are read after the joins, so the vector
  // needs no lock.
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&seen, i] { seen[i] = Base::single_instance<Tracked<1>>::instance(); });
  for (std::thread& thread : threads) thread.join();
  for (Tracked<1>* pointer : seen) EXPECT_EQ(pointer, seen[0]);
  EXPECT_EQ(Tracked<1>::constructions, 1);
  Base::DestroyAllInstances();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"T1"}));  // one holder
}

TEST_F(SingletonTest, TeardownDestroysTheNewestFirst) {
  Base::single_instance<Tracked<1>>::instance();
  Base::single_instance<Outer>::instance();  // registers Tracked<2> before itself
  Base::DestroyAllInstances();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"Outer", "T2", "T1"}));
}

TEST_F(SingletonTest, ThrowingConstructorLeavesNothingAndTheNextCallConstructs) {
  EXPECT_THROW(Base::single_instance<Throwing>::instance(), std::runtime_error);
  EXPECT_NE(Base::single_instance<Throwing>::instance(), nullptr);
  // One attempt that threw and one that succeeded; the failed one was not kept as the instance.
  EXPECT_EQ(Throwing::attempts, 2);
}

TEST_F(SingletonTest, SingletonsAreMadeAnewAfterATeardown) {
  Tracked<4>* first = Base::single_instance<Tracked<4>>::instance();
  Base::DestroyAllInstances();
  // Construction is proved by the count and not by comparing pointers, since a new object may get
  // the old address.
  int before = Tracked<4>::constructions;
  Tracked<4>* second = Base::single_instance<Tracked<4>>::instance();
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(Tracked<4>::constructions, before + 1);
  (void)first;
  // Drops the "T4" left by the first teardown, so the last check sees only the second object.
  destroyed.clear();
  Base::DestroyAllInstances();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"T4"}));
}

TEST_F(SingletonTest, NoSingletonIsCreatedDuringTheTeardown) {
  Base::single_instance<Tracked<3>>::instance();
  Base::single_instance<LateUser>::instance();  // destroyed first, while T3 still exists
  Base::DestroyAllInstances();
  // During a teardown instance() still answers an object that is not yet destroyed.
  EXPECT_FALSE(LateUser::saw_null);

  Base::single_instance<LateUser>::instance();  // now older than T3: destroyed after it
  Base::single_instance<Tracked<3>>::instance();
  destroyed.clear();
  Base::DestroyAllInstances();
  // With Tracked<3> already gone, instance() answers null instead of making another, so "T3" is
  // listed once.
  EXPECT_TRUE(LateUser::saw_null);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"T3"}));
}

TEST_F(SingletonTest, ATeardownWithNothingRegisteredDoesNothing) {
  // SetUp has already emptied the registry, so this is a second teardown in a row.
  Base::DestroyAllInstances();
  EXPECT_TRUE(destroyed.empty());
}

}  // namespace

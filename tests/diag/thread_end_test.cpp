// A fatal error on a named worker thread ends that thread only: the hook sees it
// on the failing thread, the stack unwinds, and a lock the thread held is poisoned.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "diag/fatal.h"
#include "support/fake_world.h"
#include "support/wait.h"
#include "platform/fatal_error.h"
#include "platform/poison_mutex.h"
#include "platform/thread.h"

namespace zavrin::test {
namespace {

struct Seen {
  FatalError error;
  std::string thread;
  int count = 0;
};
std::mutex g_seen_lock;
Seen g_seen;

void remember(const FatalError& e) {
  std::lock_guard g(g_seen_lock);
  g_seen.error = e;
  g_seen.thread = current_thread_name();
  g_seen.count += 1;
}

// Puts a recording hook in place for one test.
class ThreadEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard g(g_seen_lock);
    g_seen = Seen{};
    previous_ = replace_fatal_error_hook(&remember);
  }
  void TearDown() override { replace_fatal_error_hook(previous_); }
  static Seen seen() {
    std::lock_guard g(g_seen_lock);
    return g_seen;
  }
  FatalErrorHook previous_ = nullptr;
};

// Set when the thread's stack unwinds past it.
struct Unwound {
  std::promise<void>* done;
  ~Unwound() { done->set_value(); }
};

// Runs `body` on a named thread and waits until the thread has left it.
bool run_to_end(std::string name, const std::function<void()>& body) {
  std::promise<void> done;
  auto f = done.get_future();
  if (!start_named_thread(std::move(name), [&] {
        Unwound u{&done};
        body();
      }))
    return false;
  return f.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

TEST_F(ThreadEnd, FatalEndsTheWorkerWithItsMessageAndPlace) {
  std::atomic<bool> went_on{false};
  unsigned line = 0;
  auto body = [&] {  // outside the assertion macro, which would give fatal() its line
    line = __LINE__ + 1;
    fatal("index out of range");
    went_on = true;
  };
  ASSERT_TRUE(run_to_end("reader", body));
  EXPECT_FALSE(went_on.load());
  Seen s = seen();
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.error.message, std::optional<std::string>("index out of range"));
  EXPECT_EQ(s.error.file, __FILE__);
  EXPECT_EQ(s.error.line, line);
  EXPECT_EQ(s.thread, "reader");
  EXPECT_FALSE(current_thread_can_end_alone());  // this (test) thread would end the process
}

TEST_F(ThreadEnd, WhatEscapesTheBodyIsReportedWithoutAPlace) {
  struct Case {
    std::function<void()> body;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {[] { throw 42; }, std::nullopt},  // not a text: the hook says "a panic"
  };
  for (const auto& c : cases) {
    {
      std::lock_guard g(g_seen_lock);
      g_seen = Seen{};
    }
    ASSERT_TRUE(run_to_end("", c.body));
    wait_until([] { return seen().count > 0; });
    Seen s = seen();
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.error.message, c.message);
    EXPECT_EQ(s.error.file, "");
    EXPECT_EQ(s.thread, "");
  }
}

TEST_F(ThreadEnd, ADiagnosticsLockHeldByTheFailingThreadIsPoisoned) {
  for (bool by_fatal : {true, false}) {
    FakeWorld w;
    auto d = w.started();
    ASSERT_TRUE(run_to_end("updates", [&] {
      DiagLock lock(*d, DiagLock::Mode::Wait);
      if (by_fatal) fatal("inside the lock");
      throw std::runtime_error("inside the lock");
    }));
    EXPECT_TRUE(d->poisoned()) << by_fatal;
    // The lock itself is free again, and the record counts as absent.
    DiagLock again(*d, DiagLock::Mode::Try);
    EXPECT_TRUE(again.owns());
    EXPECT_EQ(again.state(), nullptr);
  }
}

TEST_F(ThreadEnd, ALockLeftNormallyOrByACaughtFailureOutsideItStaysWhole) {
  FakeWorld w;
  auto d = w.started();
  ASSERT_TRUE(run_to_end("fonts", [&] {
    { DiagLock lock(*d, DiagLock::Mode::Wait); }
    throw std::runtime_error("after the lock");
  }));
  EXPECT_FALSE(d->poisoned());
  // A lock taken while another failure is already unwinding, and released normally.
  try {
    struct InCleanup {
      Diagnostics& diag;
      ~InCleanup() { DiagLock lock(diag, DiagLock::Mode::Wait); }
    } c{*d};
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(d->poisoned());
}

TEST_F(ThreadEnd, APoisonedMutexEndsEveryLaterTaker) {
  PoisonMutex m;
  auto run = [](std::function<void()> body) { EXPECT_TRUE(run_to_end("updates", body)); };
  run([&] { std::lock_guard g(m); });  // released normally
  EXPECT_FALSE(m.poisoned());
  run([&] {
    std::lock_guard g(m);
    fatal("half-way through");
  });
  EXPECT_TRUE(m.poisoned());
  {
    std::lock_guard g(g_seen_lock);
    g_seen = Seen{};
  }
  std::atomic<bool> got_in{false};
  run([&] {
    std::lock_guard g(m);
    got_in = true;
  });
  EXPECT_FALSE(got_in.load());
  EXPECT_EQ(seen().count, 1);
  EXPECT_EQ(seen().error.message, std::optional<std::string>("a lock was taken after a thread failed while holding it"));
}

}  // namespace
}  // namespace zavrin::test

#pragma once
// Timed routines: C++20 coroutines owned by the component that starts them.
//
//   engine::Routine blink() {
//     co_await engine::waitSeconds(0.5f);
//     ...
//   }
//   startRoutine(blink());
//
// A routine runs at once up to its first wait, is resumed in the routine phase of a later step,
// and ends when its owner's scene object is hidden or removed. An exception thrown by its body
// ends it and goes to the log as an error; nothing here throws to the caller.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

struct WaitCondition {
  enum class Kind { None, NextFrame, GameSeconds, RealSeconds } kind = Kind::None;
  float seconds = 0;       // requested duration
  float until = 0;         // time (game or real) at which it is due; set when suspended
  std::int64_t frame = 0;  // frame in which it suspended: never due in that same frame
};

class Routine {
 public:
  struct promise_type {
    WaitCondition wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : m_handle(h) {}
  Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      m_handle = std::exchange(o.m_handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  Handle handle() const { return m_handle; }
  bool done() const { return !m_handle || m_handle.done(); }

 private:
  void reset() {
    if (m_handle) m_handle.destroy();
    m_handle = {};
  }
  Handle m_handle;
};

// Awaitable that records what the routine waits for; the scheduler fills in the due time.
struct WaitAwaiter {
  WaitCondition condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = condition; }
  void await_resume() const noexcept {}
};

inline WaitAwaiter nextFrame() { return {{WaitCondition::Kind::NextFrame, 0, 0, 0}}; }
inline WaitAwaiter waitSeconds(float s) { return {{WaitCondition::Kind::GameSeconds, s, 0, 0}}; }
inline WaitAwaiter waitRealSeconds(float s) { return {{WaitCondition::Kind::RealSeconds, s, 0, 0}}; }

}  // namespace engine

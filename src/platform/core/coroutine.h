#pragma once
// Step-wise routines as C++20 coroutines, owned by a Behaviour:
//
//   Coroutine Gameplay::StartTimer() {
//     co_await WaitForSeconds(1);
//     while (true) { ...; co_await WaitForSeconds(1); }
//   }
//   StartCoroutine(StartTimer());
#include <coroutine>
#include <exception>
#include <functional>

enum class WaitKind { None, GameTime, RealTime, NextFrame, EndOfFrame, FixedStep, Until };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0;            // game or real time to resume at
  long readyFrame = 0;         // frame from which a NextFrame wait may resume
  std::function<bool()> pred;  // WaitUntil
};

class Coroutine {
 public:
  struct promise_type {
    WaitState wait;
    std::exception_ptr error;
    Coroutine get_return_object() { return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Coroutine() = default;
  explicit Coroutine(Handle h) : h_(h) {}
  Coroutine(Coroutine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) { if (h_) h_.destroy(); h_ = o.h_; o.h_ = {}; }
    return *this;
  }
  ~Coroutine() { if (h_) h_.destroy(); }
  Handle Release() { Handle h = h_; h_ = {}; return h; }

 private:
  Handle h_{};
};

namespace coro_detail {
// Filled in by the engine: the clocks and frame counter waits are measured against.
double GameTime();
double RealTime();
long FrameCount();
}  // namespace coro_detail

struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};

// Waits `seconds` of game time (scaled by the time scale, frozen while the game is paused).
struct WaitForSeconds : WaitBase {
  explicit WaitForSeconds(double s) : seconds(s) {}
  double seconds;
  void await_suspend(Coroutine::Handle h) const {
    h.promise().wait = {WaitKind::GameTime, coro_detail::GameTime() + seconds, 0, {}};
  }
};

// Waits `seconds` of real time, whatever the time scale.
struct WaitForSecondsRealtime : WaitBase {
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  double seconds;
  void await_suspend(Coroutine::Handle h) const {
    h.promise().wait = {WaitKind::RealTime, coro_detail::RealTime() + seconds, 0, {}};
  }
};

// Resumes in the next frame, after Update.
struct NextFrame : WaitBase {
  void await_suspend(Coroutine::Handle h) const {
    h.promise().wait = {WaitKind::NextFrame, 0, coro_detail::FrameCount() + 1, {}};
  }
};

// Resumes after this frame has been drawn.
struct WaitForEndOfFrame : WaitBase {
  void await_suspend(Coroutine::Handle h) const { h.promise().wait = {WaitKind::EndOfFrame, 0, 0, {}}; }
};

// Resumes after the next fixed step.
struct WaitForFixedUpdate : WaitBase {
  void await_suspend(Coroutine::Handle h) const { h.promise().wait = {WaitKind::FixedStep, 0, 0, {}}; }
};

// Resumes in the first frame (after Update) in which the condition holds:
//
//   co_await WaitUntil([box] { return box->done; });
//
// GCC 12 miscompiles a lambda whose captures need destroying (a shared_ptr, a string) when it is a
// temporary of a co_await expression: the closure is built in one frame slot but handed on and
// destroyed from another, so the predicate reads garbage and the captures are freed twice. No
// awaiter can help, as the closure is made at the call. So WaitUntil(...) makes its awaiter in a
// lambda of its own, which captures by reference only (safe there): the caller's closure lives
// and dies inside that lambda's body. The predicate moves into the routine's promise when it
// suspends, and nothing reads the awaiter after that.
struct WaitUntilAwaiter : WaitBase {
  explicit WaitUntilAwaiter(std::function<bool()> p) : pred(std::move(p)) {}
  std::function<bool()> pred;
  bool await_ready() const { return pred && pred(); }
  void await_suspend(Coroutine::Handle h) { h.promise().wait = {WaitKind::Until, 0, 0, std::move(pred)}; }
};
#define WaitUntil(...) ([&]() { return WaitUntilAwaiter(__VA_ARGS__); }())

#pragma once
// The pending result of a backend operation. The backend completes it on its completion thread;
// the caller polls it from any thread (IsCompleted and friends are atomic reads) or attaches
// continuations: ContinueWith runs on the completion thread, ContinueOnMainThread is handed to the
// main thread through MainThreadQueue. The result is written before the state that announces it,
// and never changes afterwards.
#include "platform/core/main_thread_queue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

enum class BackendErrorKind {
  None,
  InvalidArgument,     // a refused key, path or value; nothing was written
  ObjectNotFound,      // file store: no object at this path
  ObjectTooLarge,      // file store: the object is larger than the read's cap
  EmailAlreadyInUse,   // accounts
  InvalidEmail,        // accounts
  WeakPassword,        // accounts
  InvalidCredentials,  // accounts: no such address, or a wrong password (not told apart)
  Throttled,           // remote configuration: too many fetches; see RemoteConfigService::LastFetch
  PermissionDenied,    // the server refused this device the operation; nothing was written
  Unavailable,         // the backend cannot be reached or is shutting down
  Storage,             // the backend's storage failed
};

struct BackendError {
  BackendErrorKind kind = BackendErrorKind::None;
  std::string message;
};

enum class TaskState { Pending, Succeeded, Failed, Cancelled };

using Done = std::monostate;

template <class T>
class BackendTask {
 public:
  using Continuation = std::function<void(const BackendTask<T>&)>;

  // A task that never completes on its own; see Succeed / Fail.
  BackendTask() : s_(std::make_shared<Shared>()) {}

  TaskState State() const { return s_->state.load(std::memory_order_acquire); }
  bool IsCompleted() const { return State() != TaskState::Pending; }
  bool IsSucceeded() const { return State() == TaskState::Succeeded; }
  bool IsFaulted() const { return State() == TaskState::Failed; }
  bool IsCancelled() const { return State() == TaskState::Cancelled; }

  // Only once succeeded; throws std::logic_error before.
  const T& Result() const {
    if (!IsSucceeded()) throw std::logic_error("backend task has no result: " + Error().message);
    return *s_->value;
  }
  // Kind None while pending or succeeded.
  const BackendError& Error() const {
    static const BackendError none;
    return IsFaulted() || IsCancelled() ? s_->error : none;
  }

  // Runs on the completion thread, or at once on this thread when the task has completed already.
  void ContinueWith(Continuation fn) const {
    {
      std::lock_guard<std::mutex> lock(s_->mutex);
      if (!IsCompleted()) {
        s_->continuations.push_back(std::move(fn));
        return;
      }
    }
    fn(*this);
  }
  // Runs on the main thread during the next frame's MainThreadQueue::Drain after completion.
  void ContinueOnMainThread(Continuation fn) const {
    ContinueWith([fn = std::move(fn)](const BackendTask<T>& t) { MainThreadQueue::Post([fn, t] { fn(t); }); });
  }

  // For implementations: complete the task (only the first completion counts) and run the
  // continuations on this thread.
  void Succeed(T value) const { Complete(TaskState::Succeeded, std::move(value), {}); }
  void Fail(BackendError error) const { Complete(TaskState::Failed, std::nullopt, std::move(error)); }
  void Cancel(std::string message) const {
    Complete(TaskState::Cancelled, std::nullopt, BackendError{BackendErrorKind::Unavailable, std::move(message)});
  }

 private:
  struct Shared {
    std::atomic<TaskState> state{TaskState::Pending};
    std::mutex mutex;
    std::optional<T> value;
    BackendError error;
    std::vector<Continuation> continuations;
  };

  void Complete(TaskState state, std::optional<T> value, BackendError error) const {
    std::vector<Continuation> run;
    {
      std::lock_guard<std::mutex> lock(s_->mutex);
      if (IsCompleted()) return;
      s_->value = std::move(value);
      s_->error = std::move(error);
      s_->state.store(state, std::memory_order_release);
      run.swap(s_->continuations);
    }
    for (auto& fn : run) fn(*this);
  }

  std::shared_ptr<Shared> s_;
};

using BackendDone = BackendTask<Done>;

// A small animator: named states applied over normalized time, triggers that jump to a state.
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

bool Animator::reducedMotion = false;
float Animator::loopRestSeconds = 4;

const Animator::State* Animator::Find(const std::string& name) const {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::AddState(State s, bool isDefault) {
  std::string name = s.name;
  bool replaced = false;
  for (auto& old : states_)
    if (old.name == name) {
      old = std::move(s);
      replaced = true;
      break;
    }
  if (!replaced) states_.push_back(std::move(s));
  bool becameDefault = isDefault || default_.empty();
  if (becameDefault) default_ = name;
  // States added after the animator woke: start the default one now.
  if (becameDefault && current_.empty() && isActiveAndEnabled()) Play(default_);
}

void Animator::AddTrigger(const std::string& trigger, const std::string& state) { triggers_[trigger] = state; }

void Animator::SetTrigger(const std::string& trigger) {
  auto it = triggers_.find(trigger);
  if (it != triggers_.end()) Play(it->second);
}

// Triggers take effect at once, so there is nothing left to reset.
void Animator::ResetTrigger(const std::string&) {}

void Animator::Play(const std::string& state, float normalizedTime) {
  const State* s = Find(state);
  if (!s) return;
  current_ = state;
  t_ = Mathf::Clamp01(normalizedTime) * s->duration;
  settled_ = false;
  resting_ = false;
  moving_ = 0;
  inputSeen_ = InputQueue::eventsApplied();
  if (reducedMotion) {
    Settle();
    return;
  }
  ApplyCurrent();
}

void Animator::Settle() {
  const State* s = Find(current_);
  if (!s) return;
  t_ = s->loop ? 0 : s->duration;
  ApplyCurrent();
  settled_ = true;
}

void Animator::Rebind() {
  if (default_.empty()) {
    current_.clear();
    t_ = 0;
    return;
  }
  Play(default_);
}

float Animator::normalizedTime() const {
  const State* s = Find(current_);
  if (!s || s->duration <= 0) return 1;
  float n = t_ / s->duration;
  if (s->loop) return n - std::floor(n);
  return std::min(1.f, n);
}

void Animator::OnEnable() { Rebind(); }

void Animator::Update() {
  if (current_.empty() || settled_) return;
  if (reducedMotion) {  // switched on while this one moved
    Settle();
    return;
  }
  const State* s = Find(current_);
  if (s && s->loop && loopRestSeconds > 0) {
    uint64_t input = InputQueue::eventsApplied();
    if (input != inputSeen_) {  // the player is here: keep moving, or move again
      inputSeen_ = input;
      moving_ = 0;
      resting_ = false;
    }
    if (resting_) return;
    float dt = useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    moving_ += dt;
    if (moving_ >= loopRestSeconds && s->duration > 0 &&
        std::floor((t_ + dt) / s->duration) > std::floor(t_ / s->duration)) {
      // The cycle ends here: rest on its first pose, the one reduced motion shows.
      t_ = 0;
      resting_ = true;
    } else {
      t_ += dt;
    }
    ApplyCurrent();
    return;
  }
  t_ += useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  ApplyCurrent();
}

void Animator::ApplyCurrent() {
  const State* s = Find(current_);
  if (!s || !gameObject()) return;
  float nt = normalizedTime();
  if (!s->loop && t_ >= s->duration) settled_ = true;  // the end pose is applied once
  if (!s->apply) return;
  try {
    s->apply(*gameObject(), nt);
  } catch (const std::exception& e) {
    Log::Error(std::string("Animator state ") + s->name + " failed: " + e.what());
  }
}

namespace {
float EaseOutBack(float t) {
  const float c1 = 1.70158f, c3 = c1 + 1;
  float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}
}  // namespace

Animator::State Animator::PopIn(const std::string& name, float duration) {
  return {name, duration, false, [](GameObject& go, float t) {
            float s = 0.6f + 0.4f * EaseOutBack(Mathf::Clamp01(t));
            go.transform().SetLocalScale({s, s, 1});
          }};
}

Animator::State Animator::Pulse(const std::string& name, float period) {
  return {name, period, true, [](GameObject& go, float t) {
            float s = 1 + 0.06f * std::sin(t * 6.2831853f);
            go.transform().SetLocalScale({s, s, 1});
          }};
}

Animator::State Animator::FadeIn(const std::string& name, float duration) {
  return {name, duration, false, [](GameObject& go, float t) {
            if (auto* g = go.GetComponent<Graphic>()) g->color.a = Mathf::Clamp01(t);
          }};
}

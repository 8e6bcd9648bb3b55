/*
 * Counts taps, rewrites the counter text after each and runs the title's pulse as a coroutine from
 * Start. The two texts are assigned from outside; a null one is skipped.
 */
#include "scenes/demo_controller.h"

#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

void DemoController::Awake() {
  RegisterHandler("OnClickCount", [this] { OnClickCount(); });
  RegisterHandler("OnClickQuit", [this] { OnClickQuit(); });
}

void DemoController::Start() {
  ShowCount();
  StartCoroutine(PulseTitle());
  Log::Info("Demo ready");
}

void DemoController::OnClickCount() {
  ++count_;
  ShowCount();
  Log::Info("Demo count " + std::to_string(count_));
}

void DemoController::OnClickQuit() {
  Log::Info("Demo quit requested");
  Application::Quit();
}

void DemoController::OnApplicationQuit() { Log::Info("Demo quit"); }

void DemoController::ShowCount() {
  if (counterText) counterText->text = "Count: " + std::to_string(count_);
}

// Once a second the title swells and settles back over 0.4 s.
Coroutine DemoController::PulseTitle() {
  constexpr double kPulse = 0.4;
  while (true) {
    co_await WaitForSeconds(1);
    // The wait comes before this test, so a missing title is checked once a second and does not
    // spin.
    if (!title) continue;
    double start = Time::timeAsDouble();
    for (double t = 0; t < kPulse; t = Time::timeAsDouble() - start) {
      // Half a sine wave: scale 1 at t = 0, 1.12 at t = 0.2, back towards 1 at 0.4.
      float s = 1.f + 0.12f * static_cast<float>(std::sin(t / kPulse * 3.14159265358979));
      title->transform().SetLocalScale({s, s, 1});
      co_await NextFrame();
    }
    title->transform().SetLocalScale({1, 1, 1});
  }
}

#include "shell/splash.h"

#include <memory>

#include "content/tablet_layout.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "shell/shell_backend.h"

namespace {
// How often the wait for sign-in says so again, in polls of a second.
constexpr int kWaitLogEvery = 10;
}  // namespace

void Splash::Start() {
  TabletLayout::Apply(this, 0.6f);
  if (iosTExt) iosTExt->SetActive(false);
  StartCoroutine(FillBar());
}

Coroutine Splash::FillBar() {
  co_await WaitForSeconds(2);
  std::shared_ptr<AsyncOperation> load = SceneManager::LoadSceneAsync("MainMenu");
  if (load) load->allowSceneActivation = false;

  // The text shows the fill before each step: 0% .. 98% from an empty bar. The small margin keeps
  // float steps of 0.01 from taking a hundredth step.
  while (Loading_bar && Loading_bar->fillAmount < 0.99f - 1e-4f) {
    if (Percentage) Percentage->text = std::to_string(static_cast<int>(Loading_bar->fillAmount * 100 + 1e-3f)) + "%";
    Loading_bar->fillAmount += 0.01f;
    co_await WaitForSeconds(0.06);
  }

  ShellBackend::SignInWithoutBackend();
  for (int polls = 0; !ShellBackend::LoggedIn(); ++polls) {
    if (polls % kWaitLogEvery == 0)
      Log::Info(polls == 0 ? std::string("Splash: waiting for sign-in")
                           : "Splash: still waiting for sign-in after " + std::to_string(polls) + " s");
    co_await WaitForSeconds(1);
  }

  if (!load) co_return;
  while (load->progress < 0.9f) co_await NextFrame();
  load->allowSceneActivation = true;
}

#include "platform/ads/simulated_ad_network.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/main_thread_queue.h"
#include "platform/resources/resources.h"
#include "platform/storage/settings.h"
#include "platform/ui/back_press.h"
#include "platform/ui/ui.h"

namespace {

// Above every screen's canvases.
constexpr int kOverlaySortingOrder = 30000;

struct PendingAnswer {
  double at;  // engine real time
  bool filled;
  std::function<void(bool)> answer;
};

// Main thread only.
std::vector<PendingAnswer> g_pending;
bool g_pumpPosted = false;
Ref<SimulatedAdNetwork::Overlay> g_current;
bool g_pauseOnShow = false;
bool g_pausedByUs = false;

void SchedulePump();

// Answers the requests that are due; runs once a frame while any wait.
void Pump() {
  g_pumpPosted = false;
  if (!Engine::Exists()) {  // the engine went away: nobody is left to answer
    g_pending.clear();
    return;
  }
  double now = Time::unscaledTime();
  std::vector<PendingAnswer> due;
  for (auto it = g_pending.begin(); it != g_pending.end();) {
    if (it->at <= now + 1e-6) {
      due.push_back(std::move(*it));
      it = g_pending.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& d : due)
    if (d.answer) d.answer(d.filled);
  if (!g_pending.empty()) SchedulePump();
}

void SchedulePump() {
  if (g_pumpPosted) return;
  g_pumpPosted = true;
  MainThreadQueue::Post(Pump);
}

// The picture and jingle are looked up once per asset folder: a missing file logs only once.
struct AdArt {
  std::string root;
  bool tried = false;
  SpritePtr picture;
  AudioClipPtr jingle;
};

AdArt& Art() {
  static AdArt art;
  if (!art.tried || art.root != Resources::root()) {
    art.tried = true;
    art.root = Resources::root();
    art.picture = Resources::LoadSprite("ui/ad_background");
    art.jingle = Resources::LoadClip("sounds/ad");
  }
  return art;
}

}  // namespace

void SimulatedAdNetwork::RequestAd(std::function<void(bool)> answer) {
  double delay = std::max(0.0, Settings::GetDouble("ads.sim.load_delay_s"));
  double fill = Settings::GetDouble("ads.sim.fill_rate");
  bool filled = fill >= 1.0 || (fill > 0.0 && Random::value() < fill);
  g_pending.push_back({Time::unscaledTime() + delay, filled, std::move(answer)});
  SchedulePump();
}

int SimulatedAdNetwork::PendingRequests() { return static_cast<int>(g_pending.size()); }

bool SimulatedAdNetwork::IsShowing() {
  auto* ov = g_current.get();
  return ov && !ov->finished_;
}

void SimulatedAdNetwork::SetPauseOnShow(bool pause) { g_pauseOnShow = pause; }
bool SimulatedAdNetwork::pauseOnShow() { return g_pauseOnShow; }

bool SimulatedAdNetwork::Show(ShowHooks hooks, std::string& error) {
  if (!Engine::Exists()) {
    error = "The ad network is not running.";
    return false;
  }
  if (Settings::GetBool("ads.sim.fail_show")) {
    error = "The ad could not be shown.";
    return false;
  }
  if (IsShowing()) {
    error = "Another full-screen ad is showing.";
    return false;
  }
  AdArt& art = Art();
  Overlay* overlay = nullptr;
  {
    BuildScope scope;
    GameObject* root = Ui::CreateCanvas("SimulatedAd", 0.5f, kOverlaySortingOrder);
    if (auto* canvas = root->GetComponent<Canvas>()) {
      canvas->overrideSorting = true;
      canvas->sortingOrder = kOverlaySortingOrder;
    }

    // Covers the whole screen, so no tap reaches the game below.
    auto* backdrop = GameObject::Create("Backdrop", root);
    backdrop->transform().Stretch();
    backdrop->AddComponent<Image>()->color = Color::Hex(0x101018);

    auto* picture = GameObject::Create("Picture", root);
    picture->transform().Stretch(40, 260, 40, 220);
    auto* pictureImage = picture->AddComponent<Image>();
    if (art.picture) {
      pictureImage->sprite = art.picture;
      pictureImage->preserveAspect = true;
    } else {
      pictureImage->color = Color::Hex(0x2f6db5);
      auto* title = GameObject::Create("Title", picture);
      title->transform().Stretch(40, 40, 40, 40);
      auto* t = title->AddComponent<Text>();
      t->text = "Your ad here";
      t->fontSize = 96;
      t->bold = true;
    }
    auto* pictureButton = picture->AddComponent<Button>();
    pictureButton->targetGraphic = pictureImage;
    pictureButton->transition = Selectable::Transition::None;

    auto* countdown = GameObject::Create("Countdown", root);
    // The band above the picture: the countdown on the left, the close button on the right, apart.
    countdown->transform().Place({0, 1}, {740, 150}, {60, -60});
    auto* countdownText = countdown->AddComponent<Text>();
    countdownText->fontSize = 56;
    countdownText->alignment = TextAnchor::MiddleLeft;
    countdownText->bestFit = true;
    countdownText->oneLineFirst = true;
    countdownText->minSize = 32;

    auto* close = GameObject::Create("Close", root);
    close->transform().Place({1, 1}, {150, 150}, {-60, -60});
    auto* closeImage = close->AddComponent<Image>();
    closeImage->color = Color::Hex(0xf2f2f2);
    auto* closeButton = close->AddComponent<Button>();
    closeButton->targetGraphic = closeImage;
    auto* cross = GameObject::Create("Label", close);
    cross->transform().Stretch();
    auto* crossText = cross->AddComponent<Text>();
    crossText->text = "X";
    crossText->fontSize = 80;
    crossText->bold = true;
    crossText->bestFit = true;
    crossText->oneLineFirst = true;
    crossText->minSize = 40;
    crossText->color = Color::Hex(0x202020);

    overlay = root->AddComponent<Overlay>();
    overlay->countdown = countdownText;
    overlay->closeButton = closeButton;
    overlay->length = std::max(0.0, Settings::GetDouble("ads.sim.ad_length_s"));
    overlay->startedAt = Time::unscaledTime();
    overlay->hooks_ = std::move(hooks);
    closeButton->onClick.AddListener([overlay] { overlay->Close(); }, overlay);
    // The back key closes the ad as its close button does: no reward before the end.
    root->AddComponent<BackClosesPanel>()->onBack.AddListener([overlay] { overlay->Close(); }, overlay);
    pictureButton->onClick.AddListener(
        [overlay] {
          if (!overlay->finished_ && overlay->hooks_.onClicked) overlay->hooks_.onClicked();
        },
        overlay);

    if (art.jingle) {
      auto* source = root->AddComponent<AudioSource>();
      source->clip = art.jingle;
      source->playOnAwake = true;
    }
  }
  overlay->RefreshCountdown();
  g_current = overlay;
  if (g_pauseOnShow) {
    Engine::Current().SetGamePaused(true);
    g_pausedByUs = true;
  }
  return true;
}

void SimulatedAdNetwork::Abort() {
  auto* ov = g_current.get();
  if (!ov || ov->finished_) return;
  Finish(ov, false, false);
  Destroy(ov->gameObject());
}

void SimulatedAdNetwork::Finish(Overlay* overlay, bool notify, bool deferNotice) {
  overlay->finished_ = true;
  if (g_current.get() == overlay) g_current = nullptr;
  if (g_pausedByUs) {
    g_pausedByUs = false;
    if (Engine::Exists()) Engine::Current().SetGamePaused(false);
  }
  auto closed = std::move(overlay->hooks_.onClosed);
  overlay->hooks_ = {};
  if (!notify || !closed) return;
  if (!deferNotice) {
    closed();
    return;
  }
  // Torn down with its screen: tell the ad's listeners next frame, once the old screen is gone.
  MainThreadQueue::Post([closed = std::move(closed)] {
    if (Engine::Exists()) closed();
  });
}

void SimulatedAdNetwork::Overlay::RefreshCountdown() {
  if (!countdown) return;
  if (ended_) {
    countdown->text = hooks_.rewarded ? "Reward earned" : "Ad over";
    return;
  }
  double left = length - (Time::unscaledTime() - startedAt);
  int seconds = std::max(0, static_cast<int>(std::ceil(left - 1e-6)));
  countdown->text = (hooks_.rewarded ? "Reward in " : "Ad ends in ") + std::to_string(seconds);
}

void SimulatedAdNetwork::Overlay::Update() {
  if (finished_) return;
  if (!ended_ && Time::unscaledTime() - startedAt >= length - 1e-6) {
    ended_ = true;
    RefreshCountdown();
    if (auto ended = std::move(hooks_.onEnded)) ended();
    return;
  }
  RefreshCountdown();
}

void SimulatedAdNetwork::Overlay::Close() {
  if (finished_) return;
  GameObject* go = gameObject();
  Finish(this, true, false);
  Destroy(go);
}

void SimulatedAdNetwork::Overlay::OnDestroy() {
  if (!finished_) Finish(this, true, true);
}

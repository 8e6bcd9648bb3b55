#pragma once
// The ad network behind our ad SDK layer: answers load requests after a delay (some with no
// fill) and plays a full-screen ad as an interface overlay with a countdown. Everything runs on
// the main thread, timed by the engine's real clock, so game time may stand still meanwhile.
#include <functional>
#include <string>

#include "platform/core/object.h"

class Text;
class Button;

class SimulatedAdNetwork {
 public:
  // Answers on the main thread after ads.sim.load_delay_s of real time; `filled` false means
  // the network had no ad (ads.sim.fill_rate). Dropped when the engine goes away first.
  static void RequestAd(std::function<void(bool filled)> answer);
  // Requests not answered yet; for tests.
  static int PendingRequests();

  // What a shown ad reports back. onEnded and onClosed run at most once.
  struct ShowHooks {
    bool rewarded = false;
    std::function<void()> onClicked;  // may run more than once
    std::function<void()> onEnded;   // ran to its end (the reward, for a rewarded ad)
    std::function<void()> onClosed;  // the overlay is gone
  };
  // Builds the overlay in the active screen. False with a reason when it cannot show
  // (ads.sim.fail_show, another ad on screen, no engine).
  static bool Show(ShowHooks hooks, std::string& error);
  // Ends the shown ad without reporting anything (the ad was destroyed while on screen).
  static void Abort();
  static bool IsShowing();
  static void SetPauseOnShow(bool pause);
  static bool pauseOnShow();

  // The overlay's behaviour; on the root object "SimulatedAd".
  class Overlay : public Behaviour {
   public:
    Text* countdown = nullptr;
    Button* closeButton = nullptr;
    double length = 5;
    double startedAt = 0;  // engine real time
    void Update() override;
    void OnDestroy() override;
    void Close();
    void RefreshCountdown();

   private:
    friend class SimulatedAdNetwork;
    ShowHooks hooks_;
    bool ended_ = false;
    bool finished_ = false;  // closed, aborted or torn down
  };

 private:
  static void Finish(Overlay* overlay, bool notify, bool deferNotice);
};

/*
 * Builds the daily reward popup and the DailyRewards object that points to its DailyRewardUI. The
 * context's menu, theme and root are used without a null test, and the menu's coinsAmount is
 * copied as it stands, so it has to be set before the call.
 */
#include "platform/ui/ui.h"
#include "scenes/shell_panels.h"
#include "scenes/ui_kit.h"
#include "shell/daily_reward_ui.h"
#include "shell/daily_rewards.h"
#include "shell/mainmenu.h"
#include "state/color_setup.h"

using namespace UiKit;

namespace ShellPanels {

void BuildDailyReward(const Context& ctx) {
  // The component sits on this holder and not on the panel, so hiding the panel alone leaves the
  // component's object active.
  GameObject* holder = Node(ctx.root, "DailyRewardUI");
  auto* ui = holder->AddComponent<DailyRewardUI>();
  ui->coinsText = ctx.menu->coinsAmount;

  Panel p = MakePanel(&holder->transform(), "dailyRewardPanel", {880, 1060}, "Daily reward");
  Transform* c = &p.card->transform();
  auto* pop = p.card->AddComponent<Animator>();
  pop->AddState(Animator::PopIn(), true);
  GameObject* glow = MakeImage(c, "Glow", "circle", Anchor::Top, {300, 300}, {0, -150}, Color(1, 0.85f, 0.4f, 0.35f),
                               Color(1, 0.85f, 0.4f, 0.35f));
  MakeImage(&glow->transform(), "Icon", "coin", Anchor::Center, {220, 220}, {}, Palette::White, Palette::Warn);
  // The amount shown is taken from kCoins, so it follows a change of that constant.
  MakeText(c, "Amount", "+" + std::to_string(DailyRewardUI::kCoins), Anchor::Top, {600, 120}, {0, -470},
           TextStyle{96, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  MakeText(c, "Text", "Your coins for today. Watch a short video to double them.", Anchor::Top, {760, 140},
           {0, -600}, TextStyle{44, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  Button* collect = MakeButton(c, "CollectReward", Anchor::Bottom, {370, 150}, {-200, 70},
                               LabelStyle("Collect", "coin", Palette::Good));
  BindHandler(collect, ui, "CollectReward");
  ctx.theme->buttons_bg.push_back(ButtonImage(collect));
  // Two buttons 370 wide, centred at -200 and 200, leave a gap of 30.
  Button* twice = MakeButton(c, "Get2XReward", Anchor::Bottom, {370, 150}, {200, 70},
                             LabelStyle(std::to_string(DailyRewardUI::kAdCoins), "ad_video", Palette::Sky));
  BindHandler(twice, ui, "Get2XReward");
  // Back takes the plain reward: a stray press does not forfeit the day's coins.
  CloseOnBack(p.root, ui, "CollectReward");
  ui->dailyRewardPanel = p.root;

  GameObject* checker = GameObject::Create("DailyRewards", ctx.root);
  checker->AddComponent<DailyRewards>()->dailyRewardUI = ui;
}

}  // namespace ShellPanels

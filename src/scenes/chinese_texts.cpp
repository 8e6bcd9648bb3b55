#include "scenes/chinese_texts.h"

#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "shell/lang_changer.h"

namespace ChineseTexts {

LangChanger* Add(GameObject* root, const Wording& wording) {
  auto* lang = root->AddComponent<LangChanger>();
  for (const auto& [path, text] : wording) {
    Transform* t = root->transform().Find(path);
    Text* label = t ? t->gameObject()->GetComponent<Text>() : nullptr;
    if (t && !label)
      if (Transform* l = t->Find("Label")) label = l->gameObject()->GetComponent<Text>();
    if (!label) {
      Log::Error("No text at " + root->name() + "/" + path + " for its Chinese wording");
      continue;
    }
    lang->Textcomp.push_back(label);
    lang->chinese.push_back(text);
  }
  return lang;
}

namespace {
const Wording kQuit = {{"QuitPrompt/Card/Header/Title", "退出 Twinpix？"},
                       {"QuitPrompt/Card/Message", "确定要离开游戏吗？"},
                       {"QuitPrompt/Card/Yes", "是"},
                       {"QuitPrompt/Card/No", "否"}};

Wording With(Wording a, const Wording& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace

const Wording& Splash() {
  static const Wording w = With({{"Tagline", "找出不同之处"}, {"Loading", "加载中……"},
                                 {"iosTExt", "奖品并非由应用商店赞助。"}},
                                kQuit);
  return w;
}

const Wording& MainMenu() {
  static const Wording w = With(
      {
          {"MainmenuScreen/WeeklyScore/Label", "每周得分"},
          {"MainmenuScreen/OnClick_playbtn", "开始"},
          {"MainmenuScreen/OnClick_StoreScreen", "商店"},
          {"MainmenuScreen/LeaderboardButton", "排行榜"},
          {"MainmenuScreen/HighScores", "高分榜"},
          {"MainmenuScreen/Hint", "在时间结束前找出所有不同之处。"},
          // Settings
          {"SettingScreen/Card/Header/Title", "设置"},
          {"SettingScreen/Card/SoundLabel", "音效"},
          {"SettingScreen/Card/MusicLabel", "音乐"},
          {"SettingScreen/Card/VibrationLabel", "振动"},
          {"SettingScreen/Card/RelaxedLabel", "轻松模式"},
          {"SettingScreen/Card/MotionLabel", "减少动画"},
          {"SettingScreen/Card/TextSizeLabel", "文字大小"},
          {"SettingScreen/Card/OnClick_TutorialScreen", "教程"},
          {"SettingScreen/Card/OnClick_AboutsScreen", "关于"},
          {"SettingScreen/Card/OpenFaqPage", "常见问题"},
          {"SettingScreen/Card/OnClickPrivacypolicy", "隐私政策"},
          {"SettingScreen/Card/OnClickTermsOfUse", "使用条款"},
          {"linkPanel/Card/Header/Title", "网页"},
          {"linkPanel/Card/Ok", "知道了"},
          // About
          {"AboutsScreen/TopBar/Title", "关于"},
          {"AboutsScreen/Card/Text",
           "Twinpix 是一款找不同游戏：同一场景的两张图片，几处改动，三条生命和一个计时器。\n\n两个类别各有 250 "
           "关，可以赚取金币和钻石，用主题为游戏换上新颜色，每周排行榜的最佳玩家还能赢得奖品。"},
          // Tutorial pages
          {"TutorialScreen/TopBar/Title", "玩法"},
          {"TutorialScreen/Page0/Title", "两张图片"},
          {"TutorialScreen/Page0/Text", "上面是原图，下面是有几处改动的副本。"},
          {"TutorialScreen/Page0/OnclickStepNext", "下一步"},
          {"TutorialScreen/Page1/Title", "点击不同之处"},
          {"TutorialScreen/Page1/Text", "在任意一张图片上点击它。点在没有改动的地方会失去三条生命中的一条。"},
          {"TutorialScreen/Page1/OnclickStepNext", "下一步"},
          {"TutorialScreen/Page2/Title", "卡住了？"},
          {"TutorialScreen/Page2/Text", "提示按钮会指出一处不同。双指缩放或滚动鼠标即可同时放大两张图片。"},
          {"TutorialScreen/Page2/OnclickStepNext", "下一步"},
          {"TutorialScreen/Page3/Title", "与时间赛跑"},
          {"TutorialScreen/Page3/Text", "在时间结束前全部找出：剩余时间越多，钻石越多。"},
          {"TutorialScreen/Page3/TryIt", "试一试"},
          {"TutorialScreen/GuidedTutorial/forthbtn", "明白了"},
          {"TutorialScreen/GuidedTutorial/end_Tutorial/Card/Header/Title", "太棒了！"},
          // Profile
          {"Profile_Screen/Card/Header/Title", "个人资料"},
          {"Profile_Screen/Card/OnClickOk", "保存"},
          {"Profile_Screen/Card/OnSkip", "跳过"},
          {"ProfileMessageScreen/Card/Header/Title", "打得好！"},
          {"ProfileMessageScreen/Card/Text", "已经赢了三关！设置你的个人资料，登上每周排行榜。"},
          {"ProfileMessageScreen/Card/Ok", "出发"},
          // Store
          {"StoreScreen/TopBar/Title", "商店"},
          {"StoreScreen/SideMenu/MainButtonsCalls0", "主题"},
          {"StoreScreen/SideMenu/MainButtonsCalls1", "更多"},
          {"StoreScreen/SideMenus/Themes/MAsk_ThemePopup/Text", "点击主题即可预览"},
          {"StoreScreen/SideMenus/Extras/itemsImage", "提示"},
          {"StoreScreen/SideMenus/Extras/livesImage", "生命"},
          {"StoreScreen/SideMenus/Extras/levelsImage", "关卡"},
          {"StoreScreen/SideMenus/Extras/itemsPanel/Text", "提示会指出关卡中的一处不同。每一关都有提示按钮，观看短视频可获得更多提示。"},
          {"StoreScreen/SideMenus/Extras/livesPanel/Text", "每一关有三条生命。点在没有改动的地方会失去一条，观看短视频可再获得一次机会。"},
          {"StoreScreen/SideMenus/Extras/levelsPanel/Text", "赢下一关即可开启下一关。任何锁定的关卡都可以用 100 金币开启，或观看短视频免费开启。"},
          {"StoreScreen/preview_popup/Card/Header/Title", "预览"},
          {"StoreScreen/preview_popup/Card/UnLock_UI/OnClickApplybutton", "应用"},
          // Panels
          {"faqPanel/Card/Header/Title", "常见问题"},
          {"faqPanel/Card/faqScrollView/Viewport/Content/Text",
           "怎样才算过关？\n在计时结束前找出所有不同之处。点错三次则本关失败。\n\n"
           "金币有什么用？\n金币可以开启锁定的关卡。过关、每日奖励和观看短视频都能获得金币。\n\n"
           "钻石是什么？\n每次过关都会获得钻石：剩余时间越多，钻石越多。\n\n"
           "排行榜怎么运作？\n每一关第一次过关都会为你的每周得分加一分。每周一，前三名玩家赢得奖品，排行榜重新开始。\n\n"
           "提示在哪里？\n关卡画面上的提示按钮会指出一处不同。观看短视频可获得更多提示。\n\n"
           "怎样更换颜色？\n打开商店，选择一个主题，预览后应用即可。"},
          {"payoutsPopup/Card/Header/Title", "每周奖品"},
          {"payoutsPopup/Card/Text", "每周排行榜的前三名玩家将赢得电子礼品卡。赢下关卡提高每周得分，排行榜每周一重新开始。"},
          {"payoutsPopup/Card/Ok", "知道了"},
          {"shopPanel/Card/Header/Title", "金币和钻石"},
          {"shopPanel/Card/Text", "每一关第一次过关、每日奖励和短视频都能带来金币。每次过关都会带来钻石：剩余时间越多，钻石越多。"},
          {"shopPanel/Card/ShopBackClick", "知道了"},
          {"LeaderboardPanel/Card/Header/Title", "排行榜"},
          {"LeaderboardPanel/Card/ThisWeek", "本周"},
          {"LeaderboardPanel/Card/LastWeek", "上周冠军"},
          {"LeaderboardPanel/Card/Rows/EmptyNotice", "联网游戏后，这里会显示每周排行榜。"},
          {"NamePopup/Card/Header/Title", "你的玩家名称"},
          {"NamePopup/Card/Text", "选择排行榜上显示的名称，以及接收奖品的电子邮箱地址。"},
          {"NamePopup/Card/namefield/Placeholder", "名称（至少 3 个字符）"},
          {"NamePopup/Card/emailfield/Placeholder", "电子邮箱地址"},
          {"NamePopup/Card/Errormsg/Text", "请输入至少 3 个字符的名称和你的电子邮箱地址。"},
          {"NamePopup/Card/OnClicksubmit", "保存"},
          {"EmailPopup/Card/Header/Title", "你获奖了！"},
          {"EmailPopup/Card/Text", "你是上周的最佳玩家之一。请留下电子邮箱地址，以便我们发送奖品。"},
          {"EmailPopup/Card/AddEmail", "填写邮箱"},
          {"InitialTutorial/tutorialPanel/Card/Header/Title", "欢迎！"},
          {"InitialTutorial/tutorialPanel/Card/Text", "两张图片，几处不同，三条生命和一个计时器。先来快速了解一下吗？"},
          {"InitialTutorial/tutorialPanel/Card/ShowMe", "带我看看"},
          {"InitialTutorial/tutorialPanel/Card/Later", "稍后"},
          {"DailyRewardUI/dailyRewardPanel/Card/Header/Title", "每日奖励"},
          {"DailyRewardUI/dailyRewardPanel/Card/Text", "今天的金币到了，看短视频可以翻倍。"},
          {"DailyRewardUI/dailyRewardPanel/Card/CollectReward", "领取"},
          {"UpdateCheck/updatePanel/Card/Header/Title", "更新"},
          {"UpdateCheck/updatePanel/Card/Text", "Twinpix 推出了新版本。更新后即可继续与大家一起玩。"},
          {"UpdateCheck/updatePanel/Card/UpdateClick", "更新"},
          {"UpdateCheck/updatePanel/Card/Later", "稍后"},
      },
      kQuit);
  return w;
}

const Wording& CategorySelection() {
  static const Wording w = {
      {"CategoriesNewSelection/Panels/cartoonsPanel/Caption", "250 关动漫风格的关卡"},
      {"CategoriesNewSelection/Panels/fantasyPanel/Caption", "250 关日常生活场景"},
      {"CategoriesNewSelection/playbuttonAnime", "开始"},
      {"CategoriesNewSelection/playbuttonlifestyle", "开始"},
  };
  return w;
}

const Wording& LevelSelection() {
  static const Wording w = {
      {"allCanvas/ProgressPopup/Card/Header/Title", "已完成！"},
      {"allCanvas/ProgressPopup/Card/Message", "这一关的不同之处你都找到了。可以再看一遍，也可以从头再玩。"},
      {"allCanvas/ProgressPopup/Card/OnClickPreviewProgress", "查看"},
      {"allCanvas/ProgressPopup/Card/OnClickResetProgress", "重玩"},
      {"allCanvas/UnlockLevelPopup/popup/Card/Header/Title", "关卡未解锁"},
      {"allCanvas/UnlockLevelPopup/popup/Card/Level/Label", "关卡"},
      {"allCanvas/UnlockLevelPopup/popup/Card/Message", "用 100 金币开启，或观看短视频免费开启。"},
      {"allCanvas/UnlockLevelPopup/popup/Card/UnlockWithAd", "免费"},
      {"allCanvas/UnlockLevelPopup/showGetCoins/Card/Header/Title", "金币不足"},
      {"allCanvas/UnlockLevelPopup/showGetCoins/Card/Message", "开启需要 100 金币。观看短视频可获得 200 金币。"},
      {"allCanvas/UnlockLevelPopup/coinRewardAfterAd/Card/Header/Title", "+200 金币"},
      {"allCanvas/UnlockLevelPopup/coinRewardAfterAd/Card/Message", "金币已放入你的钱包。"},
      {"allCanvas/UnlockLevelPopup/coinRewardAfterAd/Card/Ok", "太好了"},
      {"allCanvas/LoadingManager/loadingPanelUI/Card/Text", "加载中……"},
  };
  return w;
}

const Wording& Gameplay() {
  static const Wording w = {
      {"allCanvas/extraLevelPopup/Card/Header/Title", "奖励关卡！"},
      {"allCanvas/extraLevelPopup/Card/Message", "每第五关奖励 200 金币。\n祝你好运！"},
      {"allCanvas/extraLevelPopup/Card/CloseExtraLevel", "开始"},
      {"allCanvas/adsDisclaimer/Card/Header/Title", "提示"},
      {"allCanvas/adsDisclaimer/Card/Message",
       "Twinpix 依靠短视频广告免费提供。看不看由你决定：换一个提示、更多时间或再来一次机会。"},
      {"allCanvas/adsDisclaimer/Card/CloseAdDisclaimer", "知道了"},
      {"allCanvas/SettingScreen/Card/Header/Title", "设置"},
      {"allCanvas/SettingScreen/Card/SoundLabel", "音效"},
      {"allCanvas/SettingScreen/Card/MusicLabel", "音乐"},
      {"allCanvas/SettingScreen/Card/VibrationLabel", "振动"},
      {"allCanvas/SettingScreen/Card/OnClickHomeButton", "关卡"},
      {"allCanvas/GameWinText/Card/Header/Title", "太棒了！"},
      {"allCanvas/GameWinText/Card/Level/Label", "关卡"},
      {"allCanvas/GameWinText/Card/OnClickNextButton", "下一关"},
      {"allCanvas/GameOVerText/Card/Header/Title", "闯关失败"},
      {"allCanvas/GameOVerText/Card/gameOverTime/Message", "时间到！"},
      {"allCanvas/GameOVerText/Card/gameOverTime/Offer", "观看短视频即可继续"},
      {"allCanvas/GameOVerText/Card/gameOverTime/ShowVideoAd_forOneMoreTime", "+30 秒"},
      {"allCanvas/GameOVerText/Card/gameOverLives/Message", "生命用完了！"},
      {"allCanvas/GameOVerText/Card/gameOverLives/Offer", "观看短视频即可继续"},
      {"allCanvas/GameOVerText/Card/gameOverLives/ShowVideoAd_forOneMorechance", "+1 生命"},
      {"allCanvas/GameOVerText/Card/OnClickShowMissed", "看答案"},
      {"allCanvas/MissedBar/Message", "所有不同之处已标出"},
      {"allCanvas/HelpPopup/Card/Header/Title", "需要帮忙吗？"},
      {"allCanvas/HelpPopup/Card/Message", "观看短视频，再获得 30 秒和一条生命继续玩。"},
      {"allCanvas/HelpPopup/Card/OnClick_TimeHelp", "+30 秒"},
      {"allCanvas/HelpPopup/Card/OnClick_LifeHelp", "+1 生命"},
      {"allCanvas/RateUsPanel/Card/Header/Title", "喜欢 Twinpix 吗？"},
      {"allCanvas/RateUsPanel/Card/Message", "给个评分，帮助其他玩家找到我们。"},
      {"allCanvas/RateUsPanel/Card/OnClick_rateUs_btn", "评分"},
      {"allCanvas/RateUsPanel/Card/CloseRateUs", "稍后"},
      {"allCanvas/MissingLevel/Card/Header/Title", "关卡无法打开"},
      {"allCanvas/MissingLevel/Card/Message", "这一关无法打开，请选择其他关卡。"},
  };
  return w;
}

}  // namespace ChineseTexts

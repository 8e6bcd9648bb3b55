#include "scenes/leaderboard_panel.h"

#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "scenes/ui_kit.h"
#include "social/leaderboard_manager.h"
#include "social/top_player.h"
#include "social/user_data.h"
#include "state/sound_manager.h"

using namespace UiKit;

namespace {

// A prize pill's rounded ends, kept clear of its amount.
constexpr float kPillEnd = 20;

constexpr int kRows = 10;
constexpr int kWinners = 3;
constexpr int kAround = 5;  // the player and two each side
constexpr float kRowHeight = 68;
constexpr float kYouHeight = 56;
constexpr float kRowsTop = 200;
constexpr float kAroundTop = kRowsTop + kRows * kRowHeight + kYouHeight + 14;
constexpr float kWinnersTop = kAroundTop + kAround * kRowHeight + 8;
constexpr Vector2 kCard{960, 1620};

void Click() {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);
}

std::vector<SpritePtr> BuiltInAvatars() {
  if (Sound_Manager* s = Sound_Manager::instance.get(); s && !s->avatars.empty()) return s->avatars;
  std::vector<SpritePtr> out;
  for (int i = 0; i < 16; ++i)
    if (SpritePtr sp = OptionalSprite("avatars/avatar_" + std::to_string(i))) out.push_back(sp);
  return out;
}

// Place colours: gold, silver and bronze for the podium, the accent for the rest.
Color PlaceColor(int place) {
  switch (place) {
    case 1: return Palette::Warn;
    case 2: return Color::Hex(0xa7b1c2);
    case 3: return Color::Hex(0xd08b5b);
    default: return Palette::Sky;
  }
}

// A player's name keeps to one line: smaller, then cut short with an ellipsis.
void OneLineName(Text* t) {
  t->bestFit = true;
  t->oneLineFirst = true;
  t->ellipsis = true;
  t->minSize = t->fontSize * 2 / 3;
}

// A round picture in a coloured ring.
Image* Face(Transform* parent, Vector2 anchor, float size, Vector2 offset, Color ring) {
  GameObject* r = MakeImage(parent, "Ring", "ring", anchor, {size, size}, offset, ring, ring);
  GameObject* face = MakeImage(&r->transform(), "AvatarImage", "profile", Anchor::Center, {size * 0.86f, size * 0.86f},
                               {}, Palette::White, Palette::Sky);
  Image* img = face->GetComponent<Image>();
  img->circle = true;  // a square photo stays inside the ring
  return img;
}

// A row's place badge, picture, name and score; the top list's rows add the prize.
template <class Row>
Row* MakeRowOf(Transform* rows, const std::string& name, int index, Color place, bool wideRank = false) {
  GameObject* row = Place(GameObject::Create(name, rows), Anchor::Top, {880, kRowHeight - 6}, {0, -index * kRowHeight});
  row->transform().SetPivot({0.5f, 1.f});
  AddImage(row, SpritePtr{}, index % 2 ? Color(0.17f, 0.18f, 0.26f, 0.02f) : Color(0.17f, 0.18f, 0.26f, 0.06f),
           Palette::Clear);
  auto* p = row->AddComponent<Row>();
  Transform* t = &row->transform();
  // A place in the ten best is a round badge; a place far down the board needs a pill wide enough for
  // six digits and a separator. Both sit in the same 140 wide column.
  GameObject* badge = wideRank ? MakeImage(t, "Badge", "button_pill", Anchor::Left, {140, 52}, {8, 0}, place, place)
                               : MakeImage(t, "Badge", "circle", Anchor::Left, {56, 56}, {50, 0}, place, place);
  const float textWidth = wideRank ? 140 - 2 * kPillEnd : 48;
  p->TxtPosition = MakeText(&badge->transform(), "TxtPosition", "", Anchor::Center, {textWidth, 42}, {}, Light(30));
  p->AvatarImage = Face(t, Anchor::Left, 58, {162, 0}, place);
  p->TxtUserName = MakeText(t, "TxtUserName", "", Anchor::Left, {350, 56}, {234, 0},
                            TextStyle{38, Palette::Ink, true, TextAnchor::MiddleLeft, true});
  p->TxtScore = MakeText(t, "TxtScore", "", Anchor::Right, {120, 56}, {-170, 0},
                         TextStyle{40, Palette::Ink, true, TextAnchor::MiddleRight, true});
  row->SetActive(false);  // shown once it has a player
  OneLineName(p->TxtUserName);
  return p;
}

TopPlayer* MakeRow(Transform* rows, int place, const std::vector<SpritePtr>& avatars) {
  auto* p = MakeRowOf<TopPlayer>(rows, "Row" + std::to_string(place), place - 1, PlaceColor(place));
  p->PredefinePosition = place;
  p->avatars = avatars;
  p->TxtPosition->text = std::to_string(place);
  GameObject* pill = MakeImage(&p->gameObject()->transform(), "Prize", "button_pill", Anchor::Right, {150, 52}, {-10, 0},
                               Palette::Good, Palette::Good);
  p->TxtPrize = MakeText(&pill->transform(), "TxtPrize", "", Anchor::Center, {150 - 2 * kPillEnd, 42}, {}, Light(32));
  return p;
}

void MakeWinner(Transform* strip, int place, const std::vector<SpritePtr>& avatars) {
  // The winner stands in the middle, a little higher, as on a podium.
  const float y = place == 1 ? 0.f : -30.f;
  GameObject* cell = Place(GameObject::Create("Winner" + std::to_string(place), strip), Anchor::Top, {270, 205},
                           {place == 1 ? 0.f : (place == 2 ? -290.f : 290.f), y});
  cell->transform().SetPivot({0.5f, 1.f});
  AddImage(cell, "panel", Color(1, 1, 1, 0.9f), Palette::White);
  auto* p = cell->AddComponent<TopPlayer>();
  p->PredefinePosition = place;
  p->previousWinners = true;
  p->avatars = avatars;
  Transform* t = &cell->transform();
  // Picture and place on the left, name, score and prize beside them.
  p->AvatarImage = Face(t, Anchor::TopLeft, 64, {44, -38}, PlaceColor(place));
  GameObject* badge = MakeImage(t, "Badge", "circle", Anchor::TopLeft, {40, 40}, {88, -28}, PlaceColor(place), PlaceColor(place));
  p->TxtPosition = MakeText(&badge->transform(), "TxtPosition", std::to_string(place), Anchor::Center, {36, 34}, {},
                            Light(26));
  p->TxtUserName = MakeText(t, "TxtUserName", TopPlayer::kNoWinner, Anchor::Top, {220, 46}, {0, -104},
                            TextStyle{34, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  OneLineName(p->TxtUserName);
  p->TxtScore = MakeText(t, "TxtScore", "", Anchor::TopRight, {100, 50}, {-36, -44},
                         TextStyle{36, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  GameObject* pill = MakeImage(t, "Prize", "button_pill", Anchor::Bottom, {150, 42}, {0, 10}, Palette::Good, Palette::Good);
  p->TxtPrize = MakeText(&pill->transform(), "TxtPrize", "", Anchor::Center, {150 - 2 * kPillEnd, 36}, {}, Light(28));
}

}  // namespace

GameObject* MakeLeaderboardPanel(Transform* parent, Behaviour* owner) {
  Panel p = MakePanel(parent, "LeaderboardPanel", kCard, "Leaderboard", {0, -40});
  auto* manager = p.root->AddComponent<Leaderboard_manager>();
  Transform* card = &p.card->transform();
  const std::vector<SpritePtr> avatars = BuiltInAvatars();
  manager->AvatarSprites = avatars;

  GameObject* pill = Place(GameObject::Create("Diamonds", card), Anchor::TopLeft, {220, 76}, {40, -110});
  pill->transform().SetPivot({0.f, 1.f});
  AddImage(pill, "button_pill", Palette::Ink, Palette::Ink);
  MakeImage(&pill->transform(), "Icon", "diamond", Anchor::Left, {60, 60}, {10, 0}, Palette::White, Palette::Sky);
  manager->txtDaimond = MakeText(&pill->transform(), "txtDaimond", "0", Anchor::Right, {130, 60}, {-14, 0}, Light(40));

  MakeText(card, "ThisWeek", "This week", Anchor::Top, {400, 70}, {0, -115},
           TextStyle{44, Palette::Ink, true, TextAnchor::MiddleCenter, true});

  GameObject* rows = Place(GameObject::Create("Rows", card), Anchor::Top, {880, kRows * kRowHeight}, {0, -kRowsTop});
  rows->transform().SetPivot({0.5f, 1.f});
  for (int i = 1; i <= kRows; ++i) manager->Users.push_back(MakeRow(&rows->transform(), i, avatars));
  manager->emptyNotice =
      MakeText(&rows->transform(), "EmptyNotice",
               Leaderboard_manager::kOffline,
               Anchor::Center, {760, 200}, {}, TextStyle{44, Palette::Ink, false, TextAnchor::MiddleCenter, true})
          ->gameObject();

  // The player's own place, with the players next to it.
  manager->txtYou = MakeText(card, "TxtYou", "", Anchor::Top, {880, kYouHeight},
                             {0, -kRowsTop - kRows * kRowHeight - 8},
                             TextStyle{40, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  manager->txtYou->gameObject()->SetActive(false);
  GameObject* around = Place(GameObject::Create("Around", card), Anchor::Top, {880, kAround * kRowHeight}, {0, -kAroundTop});
  around->transform().SetPivot({0.5f, 1.f});
  for (int i = 0; i < kAround; ++i)
    manager->AroundRows.push_back(MakeRowOf<UserData>(&around->transform(), "Around" + std::to_string(i + 1), i, Palette::Sky, true));

  MakeText(card, "LastWeek", "Last week's winners", Anchor::Top, {700, 56}, {0, -kWinnersTop},
           TextStyle{40, Palette::Ink, true, TextAnchor::MiddleCenter, true});
  GameObject* strip = Place(GameObject::Create("Winners", card), Anchor::Top, {880, 235}, {0, -kWinnersTop - 62});
  strip->transform().SetPivot({0.5f, 1.f});
  for (int i = 1; i <= kWinners; ++i) MakeWinner(&strip->transform(), i, avatars);

  Button* close = MakeButton(card, "Close", Anchor::TopRight, {100, 100}, {30, 30}, IconStyle("close", Palette::Bad));
  Ref<GameObject> panel(p.root);
  auto hide = [panel] {
    Click();
    if (GameObject* go = panel.get()) go->SetActive(false);
  };
  BindClick(close, hide, owner);
  CloseOnBack(p.root, hide, owner);
  return p.root;
}

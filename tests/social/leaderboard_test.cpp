// The leaderboard on the embedded backend: the top list, the players' photos, the panel's rows
// and subscriptions, the place displays and last week's winners.
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "backend/backend_game_fixture.h"
#include "platform/media/image_codec.h"
#include "platform/ui/ui.h"
#include "social/leaderboard_manager.h"
#include "social/top_player.h"
#include "social/user_data.h"

using json = nlohmann::json;

namespace backend_test {
namespace {

ImageData Solid(uint8_t r, uint8_t g, uint8_t b, int size = 32) {
  ImageData img;
  img.width = img.height = size;
  img.rgba.resize(static_cast<size_t>(size) * size * 4);
  for (int i = 0; i < size * size; ++i) {
    img.rgba[i * 4] = r;
    img.rgba[i * 4 + 1] = g;
    img.rgba[i * 4 + 2] = b;
    img.rgba[i * 4 + 3] = 255;
  }
  return img;
}

// The colour of a sprite's first pixel as 0xRRGGBB; -1 for none.
long ColorOf(const SpritePtr& s) {
  if (!s || !s->texture || s->texture->image().rgba.empty()) return -1;
  const auto& p = s->texture->image().rgba;
  return (long(p[0]) << 16) | (long(p[1]) << 8) | long(p[2]);
}

// Built-in avatars 0..4, told apart by their grey level.
std::vector<SpritePtr> BuiltIns() {
  std::vector<SpritePtr> out;
  for (int i = 0; i < 5; ++i) {
    const auto v = static_cast<uint8_t>(10 + i * 10);
    out.push_back(Sprite::FromImage(Solid(v, v, v, 4), "avatar_" + std::to_string(i)));
  }
  return out;
}
long Grey(int i) {
  const long v = 10 + i * 10;
  return (v << 16) | (v << 8) | v;
}

json Player(const std::string& name, int score, int avatar = 0) {
  return json{{"Name", name}, {"Score", score}, {"AvatarIndex", avatar}, {"Email", name + "@example.com"}};
}

class LeaderboardTest : public GameBackendTest {
 protected:
  FirebaseLeaderBoard* Board() { return manager_->FirebaseleaderBoard; }
  // Connected, and the weekly check given time to finish.
  void Connect() {
    StartGame();
    ASSERT_TRUE(RunUntil([&] { return manager_->initializing; }));
    Run(1.0);
  }
  void Players(const json& users) { ASSERT_TRUE(Wait(Db().Child("UsersNew").SetValue(users)).IsSucceeded()); }
  void Photo(const std::string& key, std::vector<uint8_t> bytes) {
    auto file = DefaultBackend::Services().StorageRoot().Child("UsersNew").Child(key);
    ASSERT_TRUE(Wait(file.PutBytes(std::move(bytes))).IsSucceeded());
  }
  bool Load() {
    const int before = Board()->loadsFinished;
    Board()->GetTop10Names();
    return RunUntil([&] { return Board()->loadsFinished > before; });
  }

  // A panel as the screen sets it up: rows of a picture and three texts, hidden until filled.
  struct TestPanel {
    GameObject* root;
    Leaderboard_manager* board;
  };
  TestPanel MakePanel(const std::string& name, int rows) {
    GameObject* root = GameObject::Create(name);
    root->SetActive(false);
    auto* m = root->AddComponent<Leaderboard_manager>();
    m->AvatarSprites = BuiltIns();
    for (int i = 0; i < rows; ++i) {
      GameObject* row = GameObject::Create("Row" + std::to_string(i + 1), &root->transform());
      auto* u = row->AddComponent<UserData>();
      u->AvatarImage = GameObject::Create("AvatarImage", &row->transform())->AddComponent<Image>();
      u->TxtPosition = GameObject::Create("TxtPosition", &row->transform())->AddComponent<Text>();
      u->TxtUserName = GameObject::Create("TxtUserName", &row->transform())->AddComponent<Text>();
      u->TxtScore = GameObject::Create("TxtScore", &row->transform())->AddComponent<Text>();
      row->SetActive(false);
      m->Users.push_back(u);
    }
    return {root, m};
  }
};

std::vector<std::string> Names(const std::vector<FirebaseUserData>& list) {
  std::vector<std::string> out;
  for (const auto& u : list) out.push_back(u.Name + ":" + std::to_string(u.Score));
  return out;
}

TEST_F(LeaderboardTest, TopList) {
  Connect();
  json many = json::object();
  // 1,200 players: the best twenty sit at keys past the first thousand.
  for (int i = 0; i < 1200; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "p%04d", i);
    many[key] = Player("P" + std::to_string(i), i >= 1100 && i < 1120 ? 1000 + i : 1 + i % 7);
  }
  std::vector<std::string> best;
  for (int i = 1119; i >= 1100; --i) best.push_back("P" + std::to_string(i) + ":" + std::to_string(1000 + i));

  struct Case {
    const char* what;
    json users;
    std::vector<std::string> expected;
  } cases[] = {
      {"fewer than twenty, score 0 left out",
       {{"a", Player("Ann", 5)}, {"b", Player("Bob", 0)}, {"c", Player("Cy", 9)}, {"d", Player("Di", 0)}},
       {"Cy:9", "Ann:5"}},
      {"equal scores keep key order",
       {{"k3", Player("Three", 4)}, {"k1", Player("One", 4)}, {"k2", Player("Two", 7)}, {"k0", Player("Zero", 4)}},
       {"Two:7", "Zero:4", "One:4", "Three:4"}},
      {"more than a thousand players", many, best},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Players(c.users);
    ASSERT_TRUE(Load());
    EXPECT_EQ(Names(Board()->TopUsers), c.expected);
    // Each record carries its key, and the score lists are copied from it.
    for (const auto& u : Board()->TopUsers) EXPECT_EQ(c.users.at(u.ID).at("Name"), u.Name);
    EXPECT_EQ(PlayerDataManager::instance->names.size(), c.expected.size());
    EXPECT_EQ(PlayerDataManager::instance->ids.size(), c.expected.size());
  }

  // A record that does not read as a player ends the load: nothing is published or copied.
  for (const json& broken : {json("just text"), json{{"Name", "Odd"}, {"Score", "7"}}}) {
    SCOPED_TRACE(broken.dump());
    Players({{"a", Player("Ann", 5)}, {"zz", broken}});
    PlayerDataManager::instance->names = {"before"};
    LogCapture log;
    const int before = Board()->loadsFinished;
    Board()->GetTop10Names();
    ASSERT_TRUE(RunUntil([&] { return log.Contains("is not a player record"); }));
    Run(0.2);
    EXPECT_TRUE(Board()->TopUsers.empty());
    EXPECT_EQ(Board()->loadsFinished, before);
    EXPECT_EQ(PlayerDataManager::instance->names, std::vector<std::string>{"before"});
  }
}

TEST_F(LeaderboardTest, EveryPlayerShowsTheirOwnPhotoOrTheBuiltInAvatar) {
  Connect();
  Players({{"a1", Player("Ann", 50, -1)},
           {"a2", Player("Anna", 40, -1)},
           {"b1", Player("Bob Lee", 30, 2)},
           {"c1", Player("Cat", 20, 3)},
           {"d1", Player("Dan", 10, 4)}});
  Photo("a1", EncodePng(Solid(200, 0, 0)));
  Photo("a2", EncodePng(Solid(0, 200, 0)));
  Photo("b1", EncodePng(Solid(0, 0, 200)));
  Photo("c1", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});  // d1 has none stored
  int loaded = 0;
  Board()->OnLeaderBoardImageLoaded.AddListener([&] { ++loaded; }, manager_);

  LogCapture log;
  TestPanel panel = MakePanel("Board", 6);
  panel.root->SetActive(true);  // reloads the list, then the photos
  ASSERT_TRUE(RunUntil([&] { return loaded == 1; }));
  const std::vector<std::string> names{"Ann", "Anna", "Bob Lee", "Cat", "Dan"};
  const std::vector<long> faces{0xc80000, 0x00c800, 0x0000c8, Grey(3), Grey(4)};
  for (size_t i = 0; i < names.size(); ++i) {
    UserData* row = panel.board->Users[i];
    SCOPED_TRACE(names[i]);
    EXPECT_TRUE(row->gameObject()->activeSelf());
    EXPECT_EQ(row->TxtUserName->text, names[i]);
    EXPECT_EQ(row->TxtPosition->text, std::to_string(i + 1));
    EXPECT_EQ(row->TxtScore->text, std::to_string(50 - 10 * static_cast<int>(i)));
    EXPECT_EQ(ColorOf(row->AvatarImage->sprite), faces[i]);
  }
  EXPECT_FALSE(panel.board->Users[5]->gameObject()->activeSelf()) << "a row without a player stays hidden";
  EXPECT_EQ(log.Count("Sprite Added LeaderBoard"), 3);
  EXPECT_EQ(log.Count("Failed to load image data into texture."), 1);

  // Opened again: loaded photos are not downloaded again; the undecodable one is tried again.
  panel.root->SetActive(false);
  panel.root->SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return loaded == 2; }));
  EXPECT_EQ(log.Count("Sprite Added LeaderBoard"), 3);
  EXPECT_EQ(log.Count("Failed to load image data into texture."), 2);
  EXPECT_EQ(ColorOf(panel.board->Users[1]->AvatarImage->sprite), 0x00c800);

  // A download the store refuses leaves no entry, so the next load asks again.
  const size_t entries = Board()->LeaderBoardImage.size();
  Board()->StartCoroutine(Board()->GetLeaderBoardImage({std::string("bad\x01key")}));
  ASSERT_TRUE(RunUntil([&] { return loaded == 3; }));
  EXPECT_EQ(log.Count("Firebase User load image task Cancel or Faulted. Retrying LeaderBoard"), 1);
  EXPECT_EQ(Board()->LeaderBoardImage.size(), entries);
}

TEST_F(LeaderboardTest, APanelThatIsGoneIsNeverCalledAndAFailingHandlerStopsNoOther) {
  StartGame();  // not connected: the panels show the lists as they are
  PlayerDataManager* players = PlayerDataManager::instance.get();
  players->names = {"Zed"};
  players->scores = {5};
  players->avatarIndex = {1};
  players->ids = {"z"};
  Board()->OnLeaderBoardImageLoaded.AddListener([] { throw std::runtime_error("a broken handler"); });
  TestPanel a = MakePanel("A", 1), b = MakePanel("B", 1);
  a.root->SetActive(true);
  b.root->SetActive(true);
  Run(0.3);
  EXPECT_EQ(a.board->Users[0]->TxtUserName->text, "Zed");
  EXPECT_EQ(b.board->Users[0]->TxtUserName->text, "Zed");

  Destroy(a.root, 0);
  Step();
  players->names = {"Yan"};
  LogCapture log;
  Board()->OnLeaderBoardImageLoaded.Invoke();
  EXPECT_EQ(log.Count("POPULATE NEW LEADERBOARD"), 1);
  EXPECT_EQ(b.board->Users[0]->TxtUserName->text, "Yan");
  EXPECT_EQ(ColorOf(b.board->Users[0]->AvatarImage->sprite), Grey(1));

  // A closed panel takes no part either, until it opens again.
  b.root->SetActive(false);
  log.Clear();
  Board()->OnLeaderBoardImageLoaded.Invoke();
  EXPECT_EQ(log.Count("POPULATE NEW LEADERBOARD"), 0);
}

// The panel shows the diamonds held, as every other screen does: none on a fresh install, and a
// win since the last opening.
TEST_F(LeaderboardTest, ThePanelShowsTheDiamondsHeld) {
  StartGame();
  TestPanel p = MakePanel("Panel", 1);
  p.board->txtDaimond = GameObject::Create("txtDaimond", &p.root->transform())->AddComponent<Text>();
  p.root->SetActive(true);
  Step();
  EXPECT_EQ(p.board->txtDaimond->text, "0");
  PlayerPrefs::SetInt(PrefKeys::diamonds, 30);
  p.root->SetActive(false);
  p.root->SetActive(true);
  Step();
  EXPECT_EQ(p.board->txtDaimond->text, "30");
}

// While no row shows a player the notice says why: offline, loading, or a week without scores.
TEST_F(LeaderboardTest, TheEmptyNoticeSaysWhyNoRowShows) {
  StartGame();
  ASSERT_TRUE(LogIn());
  Run(1.0);
  Players(json::object());  // nobody has scored this week
  TestPanel p = MakePanel("Panel", 3);
  p.board->emptyNotice = GameObject::Create("EmptyNotice", &p.root->transform());
  Text* notice = p.board->emptyNotice->AddComponent<Text>();
  notice->text = Leaderboard_manager::kOffline;
  p.root->SetActive(true);
  Step();
  // Signed in: the list is on its way, or already here (its load runs on the backend's worker).
  EXPECT_TRUE(notice->text == Leaderboard_manager::kLoading || notice->text == Leaderboard_manager::kNoScores)
      << notice->text;
  ASSERT_TRUE(RunUntil([&] { return notice->text == Leaderboard_manager::kNoScores; }, 10));
  EXPECT_TRUE(p.board->emptyNotice->activeSelf());

  // Someone scores: the row shows and the notice goes.
  Players({{"a", Player("Ann", 5)}});
  p.root->SetActive(false);
  p.root->SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return p.board->Users[0]->gameObject()->activeSelf(); }, 10));
  EXPECT_EQ(p.board->Users[0]->TxtUserName->text, "Ann");
  EXPECT_FALSE(p.board->emptyNotice->activeSelf());

  // Not signed in, and nothing to show: the notice says the board needs online play.
  PlayerDataManager::instance->names.clear();
  manager_->logIn = false;
  p.root->SetActive(false);
  p.root->SetActive(true);
  Step();
  p.board->PopulateNewLeaderBoard();
  EXPECT_EQ(notice->text, Leaderboard_manager::kOffline);
}

TEST_F(LeaderboardTest, PlaceDisplaysShowTheirPrizeAndLastWeeksWinner) {
  StartGame();
  manager_->_TopPrizes = LeaderBoardTopPrizes{100, 50, 25, 10};
  const std::vector<SpritePtr> avatars = BuiltIns();
  auto display = [&](int place, bool winners) {
    GameObject* go = GameObject::Create("Place" + std::to_string(place));
    go->SetActive(false);
    auto* p = go->AddComponent<TopPlayer>();
    p->PredefinePosition = place;
    p->previousWinners = winners;
    p->avatars = avatars;
    p->AvatarImage = GameObject::Create("AvatarImage", &go->transform())->AddComponent<Image>();
    p->TxtUserName = GameObject::Create("TxtUserName", &go->transform())->AddComponent<Text>();
    p->TxtScore = GameObject::Create("TxtScore", &go->transform())->AddComponent<Text>();
    p->TxtPrize = GameObject::Create("TxtPrize", &go->transform())->AddComponent<Text>();
    p->TxtPrize->text = "kept";
    go->SetActive(true);
    return p;
  };
  const std::pair<int, const char*> prizes[] = {{0, "kept"}, {1, "$100"}, {2, "$50"}, {3, "$25"},
                                                {4, "$10"},  {10, "$10"}, {11, "kept"}};
  for (const auto& [place, prize] : prizes) EXPECT_EQ(display(place, false)->TxtPrize->text, prize) << place;

  {
    LogCapture log;
    TopPlayer* none = display(1, true);  // nobody has won yet
    EXPECT_EQ(none->TxtUserName->text, TopPlayer::kNoWinner);
    EXPECT_EQ(none->TxtScore->text, "") << "no score for nobody";
    EXPECT_EQ(log.Count("NOT ENOUGH SCORES"), 0);
  }

  PreviousWinnersManager* winners = PreviousWinnersManager::Instance.get();
  winners->AddWinner(10, "Cy", 99, "cy@example.com", "w1");
  winners->AddWinner(30, "Ann", -1, "ann@example.com", "w2");
  winners->AddWinner(20, "", 2, "", "w3");
  winners->SortWinnersByScore();
  // Ann's photo is found by her exact name on this week's list, never by a longer name.
  PlayerDataManager::instance->names = {"Annabel", "Ann"};
  PlayerDataManager::instance->ids = {"k-annabel", "k-ann"};
  Board()->LeaderBoardImage.push_back(Sprite::FromImage(Solid(0, 200, 0), "k-annabel"));

  struct Case {
    int place;
    const char* name;
    const char* score;
    long face;
    int warnings;
  } cases[] = {
      {1, "Ann", "30", Grey(0), 0},     // -1: the first built-in avatar, no photo of hers loaded
      {2, TopPlayer::kNoName, "20", Grey(2), 0}, // no name
      {3, "Cy", "10", Grey(0), 0},      // an index past the built-ins
      {5, TopPlayer::kNoWinner, "", Grey(0), 1},
      {11, TopPlayer::kNoWinner, "", Grey(0), 1},
      {0, TopPlayer::kNoWinner, "", Grey(0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    LogCapture log;
    TopPlayer* p = display(c.place, true);
    EXPECT_EQ(p->TxtUserName->text, c.name);
    EXPECT_EQ(p->TxtScore->text, c.score);
    EXPECT_EQ(ColorOf(p->AvatarImage->sprite), c.face);
    EXPECT_EQ(log.Count("NOT ENOUGH SCORES"), c.warnings);
  }
  Board()->LeaderBoardImage.push_back(Sprite::FromImage(Solid(200, 0, 0), "k-ann"));
  EXPECT_EQ(ColorOf(display(1, true)->AvatarImage->sprite), 0xc80000);
  // A winner archived under the key of her record: the photo of that key, whatever this week's list.
  Board()->LeaderBoardImage.push_back(Sprite::FromImage(Solid(0, 0, 200), "w2"));
  EXPECT_EQ(ColorOf(display(1, true)->AvatarImage->sprite), 0x0000c8);
}

TEST(PreviousWinnersTest, SortKeepsEqualScoresInOrderAndASecondManagerLeaves) {
  Engine engine;
  Log::SetConsoleEnabled(false);
  auto* first = GameObject::Create("A")->AddComponent<PreviousWinnersManager>();
  first->SortWinnersByScore();
  EXPECT_TRUE(first->winnersList.empty());
  first->AddWinner(5, "Ann", 1, "", "k1");
  first->AddWinner(9, "Bob", 2, "", "k2");
  first->AddWinner(5, "Cy", 3, "", "k3");
  first->SortWinnersByScore();
  std::vector<std::string> order;
  for (const auto& w : first->winnersList) order.push_back(w.username);
  EXPECT_EQ(order, (std::vector<std::string>{"Bob", "Ann", "Cy"}));

  GameObject* second = GameObject::Create("B");
  second->AddComponent<PreviousWinnersManager>();
  engine.Tick(1.0 / 30);
  EXPECT_EQ(PreviousWinnersManager::Instance.get(), first);
  EXPECT_EQ(first->winnersList.size(), 3u);
  first->ClearWinners();
  EXPECT_TRUE(first->winnersList.empty());
  engine.UnloadAll();
}

}  // namespace
}  // namespace backend_test

namespace backend_test {
namespace {

TEST(LeaderboardYouLine, GroupsThousands) {
  struct Case {
    int64_t rank, players;
    const char* line;
  } cases[] = {{1, 1, "You: #1 of 1"},           {999, 1000, "You: #999 of 1,000"},
               {4512, 12034, "You: #4,512 of 12,034"}, {123456, 1000000, "You: #123,456 of 1,000,000"}};
  for (const Case& c : cases) {
    BoardAround a;
    a.rank = c.rank;
    a.players = c.players;
    EXPECT_EQ(Leaderboard_manager::YouLine(a, false), c.line);
  }
  EXPECT_EQ(Leaderboard_manager::YouLine(BoardAround{}, false), "You: no score yet this week");
}

// Under the ten best the panel shows the player's own place and the players next to it.
TEST_F(LeaderboardTest, ThePanelShowsThePlayersOwnPlaceAndNeighbours) {
  StartGame();
  ASSERT_TRUE(LogIn());
  Run(1.0);
  const std::string me = manager_->UniqueIdentifier;
  json users = json::object();
  for (int i = 0; i < 40; ++i) users["p" + std::to_string(100 + i)] = Player("P" + std::to_string(i), 1 + i % 5, i % 5);
  users[me] = Player("Me", 3, 2);
  Players(users);
  TestPanel p = MakePanel("Panel", 10);
  p.board->txtYou = GameObject::Create("TxtYou", &p.root->transform())->AddComponent<Text>();
  TestPanel around = MakePanel("Around", 5);
  p.board->AroundRows = around.board->Users;
  p.root->SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return p.board->aroundLoads > 0; }, 10));
  // Eight players each of 5 and 4 points are ahead; among the 3s the device's place is that of its
  // key in key order.
  std::vector<std::string> threes;
  for (const auto& [k, v] : users.items())
    if (v["Score"] == 3) threes.push_back(k);
  std::sort(threes.begin(), threes.end());
  const int rank = 17 + static_cast<int>(std::find(threes.begin(), threes.end(), me) - threes.begin());
  EXPECT_EQ(p.board->txtYou->text, "You: #" + std::to_string(rank) + " of 41");
  EXPECT_TRUE(p.board->txtYou->gameObject()->activeSelf());
  UserData* mine = p.board->AroundRows[2];
  EXPECT_TRUE(mine->gameObject()->activeSelf());
  EXPECT_EQ(mine->TxtUserName->text, "Me");
  EXPECT_EQ(mine->TxtPosition->text, std::to_string(rank));
  EXPECT_EQ(mine->TxtScore->text, "3");
  // The player's own photo, as everywhere in the game; the others their built-in avatars.
  ASSERT_TRUE(manager_->downloadedTexture && mine->AvatarImage->sprite);
  EXPECT_EQ(mine->AvatarImage->sprite->texture, manager_->downloadedTexture->texture);
  const long grey = ColorOf(p.board->AroundRows[0]->AvatarImage->sprite);
  EXPECT_TRUE(grey == Grey(0) || grey == Grey(1) || grey == Grey(2) || grey == Grey(3) || grey == Grey(4)) << grey;
  EXPECT_EQ(p.board->AroundRows[1]->TxtPosition->text, std::to_string(rank - 1));
  EXPECT_EQ(p.board->AroundRows[3]->TxtPosition->text, std::to_string(rank + 1));
  // Nobody else's key or address reaches the rows.
  for (UserData* row : p.board->AroundRows) EXPECT_EQ(row->TxtUserName->text.find('@'), std::string::npos);

  // Without a score: the line says so and no row shows.
  users[me]["Score"] = 0;
  Players(users);
  p.root->SetActive(false);
  p.root->SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return p.board->aroundLoads > 1; }, 10));
  EXPECT_EQ(p.board->txtYou->text, "You: no score yet this week");
  for (UserData* row : p.board->AroundRows) EXPECT_FALSE(row->gameObject()->activeSelf());
}

}  // namespace
}  // namespace backend_test

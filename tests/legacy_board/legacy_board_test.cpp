// The legacy score board client against a loopback stand-in of the outside service, which speaks
// its pipe-separated format: adds, reads of the first ten, bad answers, names that would change
// the request's path, the refresh, the best score, and the codes kept out of every log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/http_test_server.h"
#include "legacy_board/display_highscores.h"
#include "legacy_board/high_scores.h"
#include "legacy_board/save_score.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/net/http_client.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "platform/ui/ui.h"
#include "scenes/high_scores_panel.h"
#include "state/pref_keys.h"

namespace {

// Adds carry this code in their path and reads carry the public one. TearDown searches the
// captured log for both.
const std::string kPrivate = "Ab3De6Gh9Jk2Mn5Pq8St1Vw4Yz7Bc0Ef3Hi6Kl9No2Q";  // 44
const std::string kPublic = "0a1b2c3d4e5f60718293a4b5";                     // 24
const std::string kReadPath = "/lb/" + kPublic + "/pipe/0/10";

// The outside service: keeps entries best first and answers the first ten as
// "name|score|seconds|text|date" lines. The handlers run on the server's threads.
class FakeBoard {
 public:
  FakeBoard() {
    server_.SetHandler(kReadPath, [this](const HttpTestServer::Request&, HttpTestServer::Reply& reply) {
      std::lock_guard<std::mutex> lock(m_);
      // Once set, a fixed answer replaces the entries for each later read until another one is
      // set.
      if (custom_) {
        reply = *custom_;
        return;
      }
      for (size_t i = 0; i < entries_.size() && i < 10; ++i)
        reply.body += entries_[i].first + "|" + std::to_string(entries_[i].second) + "|0||12/23/2026 8:00:00 PM\n";
    });
  }
  HttpTestServer& server() { return server_; }
  std::string base() const { return server_.Url("/lb/"); }

  // Scores fall by 10 from 1000, so the entries are already best first: player1 has 1000, player2
  // has 990 and player10 has 910.
  void Fill(int n) {
    std::lock_guard<std::mutex> lock(m_);
    for (int i = 0; i < n; ++i) entries_.emplace_back("player" + std::to_string(i + 1), 1000 - i * 10);
  }
  // Accepts an add of this name and score: the path as the server decodes it.
  void AcceptAdd(const std::string& name, int score) {
    // The handler is registered under the plain name, while the client sends it escaped. A name
    // holding a slash reaches this handler only if the escaping kept it in one piece.
    server_.SetHandler("/lb/" + kPrivate + "/add/" + name + "/" + std::to_string(score),
                       [this, name, score](const HttpTestServer::Request&, HttpTestServer::Reply& reply) {
                         std::lock_guard<std::mutex> lock(m_);
                         entries_.emplace_back(name, score);
                         // Puts the new entry in its place so the next read is best first again.
                         // Equal scores keep the order in which they arrived.
                         std::stable_sort(entries_.begin(), entries_.end(),
                                          [](auto& a, auto& b) { return a.second > b.second; });
                         reply.body = "OK";
                       });
  }
  void AnswerReadWith(int status, std::string body) {
    std::lock_guard<std::mutex> lock(m_);
    custom_ = HttpTestServer::Reply{status, std::move(body), "text/plain"};
  }
  // The request targets as they were sent, still escaped. Tests use them to check the escaping
  // itself, which the decoded handler path cannot show.
  std::vector<std::string> Targets() const {
    std::vector<std::string> out;
    for (auto& r : server_.Requests()) out.push_back(r.target);
    return out;
  }
  // Counts every read that reached the server, whether it was answered from the entries, with a
  // fixed body or with an error status.
  int Reads() const { return server_.RequestCount(kReadPath); }

 private:
  mutable std::mutex m_;
  std::vector<std::pair<std::string, int>> entries_;
  std::optional<HttpTestServer::Reply> custom_;
  HttpTestServer server_;  // last, so it stops before what its handlers use goes away
};

class LegacyBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    PlayerPrefs::Close();  // an empty store in memory
    // The defaults come first, since a reset after the three lines below would wipe the address
    // and codes again.
    Settings::ResetToDefaults();
    Settings::Set("legacy_board.web_url", board_.base());
    Settings::Set("legacy_board.private_code", kPrivate);
    Settings::Set("legacy_board.public_code", kPublic);
    Screen::SetSize(1080, 1920);
    engine_ = std::make_unique<Engine>();
    Ui::Install();
    canvas_ = Ui::CreateCanvas("Canvas");
  }
  void TearDown() override {
    // Every line of the run, errors included, is free of both codes.
    for (const LogLine& l : log_.Lines()) {
      EXPECT_EQ(l.text.find(kPrivate), std::string::npos) << l.text;
      EXPECT_EQ(l.text.find(kPublic), std::string::npos) << l.text;
    }
    // Taken down in the reverse order of SetUp, the interface before the engine.
    Ui::Uninstall();
    engine_.reset();
    Settings::ResetToDefaults();
    PlayerPrefs::Close();
    Log::SetConsoleEnabled(true);
  }

  // The board's screen object with `rows` rows.
  void Build(int rows = 10, const std::string& name = "Ann Lee", const std::string& justReached = "57") {
    // The scope lasts to the end of the function, so it covers the wiring of the rows and texts as
    // well as the creation of the components.
    BuildScope scope;
    GameObject* go = GameObject::Create("Board", canvas_);
    display_ = go->AddComponent<DisplayHighscores>();
    client_ = go->AddComponent<HighScores>();
    save_ = go->AddComponent<SaveScore>();
    // Both lists grow together, so the same index means the same row in each. Row depends on that.
    for (int i = 0; i < rows; ++i) {
      display_->rNames.push_back(GameObject::Create("Name", go)->AddComponent<Text>());
      display_->rScores.push_back(GameObject::Create("Score", go)->AddComponent<Text>());
    }
    save_->myName = GameObject::Create("MyName", go)->AddComponent<Text>();
    save_->myName->text = name;
    save_->sillyMeme = GameObject::Create("Reached", go)->AddComponent<Text>();
    // SaveScore takes its current score from this text, so the argument is a string and can also
    // hold something that is not a number.
    save_->sillyMeme->text = justReached;
    save_->myScore = GameObject::Create("Best", go)->AddComponent<Text>();
  }

  // Frames of 1/50 s, paced so the HTTP worker gets real time too.
  bool PlayUntil(const std::function<bool()>& pred, double realSeconds = 5) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine_->Tick(1.0 / 50);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Until every answer so far has reached its routine.
  void Settle() {
    // Both counts must be 0, because a request may still be waiting in the queue while none is
    // running. The short run afterwards lets the routines act on answers that have come in.
    ASSERT_TRUE(PlayUntil([] { return HttpClient::Instance().Active() == 0 && HttpClient::Instance().Queued() == 0; }));
    engine_->Run(2);
  }
  // A row without an entry keeps its number and has no score, so row index 2 then reads "3. =".
  std::string Row(int i) const { return display_->rNames[i]->text + "=" + display_->rScores[i]->text; }

  // Declared first, so it exists before the board and is destroyed after it.
  LogCapture log_;
  FakeBoard board_;
  std::unique_ptr<Engine> engine_;
  GameObject* canvas_ = nullptr;
  DisplayHighscores* display_ = nullptr;
  HighScores* client_ = nullptr;
  SaveScore* save_ = nullptr;
};

TEST_F(LegacyBoardTest, FirstStartShowsFetchingThenTheFirstTenOfTheBoard) {
  board_.Fill(12);
  Build(10);
  engine_->Run(1);
  // Checked before waiting for the read, while the rows still hold their placeholder.
  EXPECT_EQ(display_->rNames[0]->text, "1. Fetching...");
  EXPECT_EQ(display_->rNames[9]->text, "10. Fetching...");
  ASSERT_TRUE(PlayUntil([&] { return board_.Reads() == 1; }));
  Settle();
  // The board holds 12 entries but a read covers the first ten, so player11 and player12 never
  // arrive.
  ASSERT_EQ(client_->scoreList.size(), 10u);
  EXPECT_EQ(client_->scoreList[0], PlayerScore("player1", 1000));
  EXPECT_EQ(client_->scoreList[9], PlayerScore("player10", 910));
  EXPECT_EQ(Row(0), "player1=1000");  // a filled row shows the name without its number
  EXPECT_EQ(Row(9), "player10=910");
  EXPECT_TRUE(log_.Has(LogLevel::Info, "player1: 1000"));
}

TEST_F(LegacyBoardTest, AddSendsTheEscapedNameThenReadsTheBoardAgain) {
  board_.Fill(2);
  board_.AcceptAdd("Ann Lee", 957);
  Build(3, "Ann Lee", "957");
  ASSERT_TRUE(PlayUntil([&] { return board_.Reads() == 1; }));
  Settle();
  // Two entries for three rows leave the last one empty, which gives the new score a visible place
  // to land.
  EXPECT_EQ(Row(2), "3. =");

  save_->SendScore();
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::highscore), 957);  // stored before the answer
  // Nothing here asks for the second read: the client starts it after the add succeeds.
  ASSERT_TRUE(PlayUntil([&] { return board_.Reads() == 2; }));
  Settle();
  EXPECT_TRUE(log_.Has(LogLevel::Info, "Upload Successful"));
  EXPECT_EQ(Row(0), "player1=1000");
  EXPECT_EQ(Row(1), "player2=990");
  // 957 is below player2's 990, so the new entry sorts into third place.
  EXPECT_EQ(Row(2), "Ann Lee=957");
  auto targets = board_.Targets();
  EXPECT_NE(std::find(targets.begin(), targets.end(), "/lb/" + kPrivate + "/add/Ann%20Lee/957"), targets.end());
  engine_->Run(1);
  EXPECT_EQ(save_->myScore->text, "BEST SCORE: 957");
}

TEST_F(LegacyBoardTest, NamesThatWouldChangeThePathArriveAsOneSegment) {
  // Escaping works on bytes, so the two UTF-8 bytes of one letter become %C3%AB. Letters, digits
  // and - . _ ~ pass unchanged. In "../../x" the dots stay and the slashes become %2F, which
  // leaves no path step to follow.
  struct Case {
    std::string name, sent;
  } cases[] = {
      {"a/b?c#d|e", "a%2Fb%3Fc%23d%7Ce"},
      {"../../x", "..%2F..%2Fx"},
      {"Zo\xC3\xAB 100%", "Zo%C3%AB%20100%25"},
      {"plain-Name_1.~", "plain-Name_1.~"},
  };
  Build(1, "", "1");
  // A different score for each case keeps the wanted paths distinct.
  int score = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(LegacyBoard::EscapeSegment(c.name), c.sent) << c.name;
    board_.AcceptAdd(c.name, score);
    HighScores::UploadScore(c.name, score);
    std::string want = "/lb/" + kPrivate + "/add/" + c.sent + "/" + std::to_string(score);
    ASSERT_TRUE(PlayUntil([&] {
      auto t = board_.Targets();
      return std::find(t.begin(), t.end(), want) != t.end();
    })) << want;
    Settle();
    ++score;
  }
  // Every add was taken by the service as the whole name, never as a shorter path.
  EXPECT_EQ(log_.Count("Upload Successful"), 4);
  EXPECT_EQ(log_.Count("Error uploading"), 0);
}

TEST_F(LegacyBoardTest, BadAnswersAreLoggedAndKeepWhatTheRowsShowed) {
  Build(3);
  ASSERT_TRUE(PlayUntil([&] { return board_.Reads() == 1; }));
  Settle();
  // The cases run in order on one board and build on each other. The three bad answers after "more
  // lines than rows" still expect its a=4, b=3, c=2, because they must leave the rows alone.
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::vector<std::string> rows;  // after the answer
    const char* logged;             // a line holding this text
  } cases[] = {
      {"filled", 200, "ann|30|0\nbob|20|0\n", {"ann=30", "bob=20", "3. ="}, "bob: 20"},
      {"more lines than rows", 200, "a|4\nb|3\nc|2\nd|1\n", {"a=4", "b=3", "c=2"}, "d: 1"},
      {"server error", 500, "Internal error", {"a=4", "b=3", "c=2"}, "HTTP/1.1 500"},
      {"error text", 200, "ERROR: unknown board " + kPublic + "\n", {"a=4", "b=3", "c=2"},
       "ERROR: unknown board (secret)"},
      {"malformed only", 200, "<html>\n|\nname-without-score\n", {"a=4", "b=3", "c=2"},
       "without a single score"},
      {"some malformed", 200, "cy|7|1\nbroken\ndee|x\r\n\r\neve|-3\r\n", {"cy=7", "eve=-3", "3. ="},
       "skipped an answer line"},
      {"empty board", 200, "", {"1. =", "2. =", "3. ="}, nullptr},
  };
  // A single usable line is enough to redraw the rows: "cy|7|1" and "eve|-3" are kept, "broken"
  // and "dee|x" are skipped, and the third row is emptied. An empty body with status 200 is a
  // valid empty board and clears all rows, while lines without one usable score change nothing.
  for (const Case& c : cases) {
    board_.AnswerReadWith(c.status, c.body);
    // Without this, a line logged for an earlier case could satisfy the check for this one.
    log_.Clear();
    int reads = board_.Reads();
    client_->DownloadScores();
    ASSERT_TRUE(PlayUntil([&] { return board_.Reads() == reads + 1; })) << c.what;
    Settle();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Row(i), c.rows[i]) << c.what << " row " << i;
    if (c.logged) EXPECT_TRUE(log_.Contains(c.logged)) << c.what;
  }
  // The last case was the empty board, so the list is cleared along with the rows.
  EXPECT_EQ(client_->scoreList.size(), 0u);
}

TEST_F(LegacyBoardTest, ReadsAgainEvery30SecondsWhileShownAndAgainWhenShownAnew) {
  Build(3);
  // The refresh counts from the panel's start, not from when the first answer came back (which
  // takes longer on a slow build).
  const double first = Time::timeAsDouble();
  ASSERT_TRUE(PlayUntil([&] { return board_.Reads() == 1; }));
  // Moves game time alone, in steps of a quarter second and without real pauses. That is why real
  // waits follow it, giving the HTTP worker time to act.
  auto advanceTo = [&](double seconds) {
    while (Time::timeAsDouble() - first < seconds) engine_->Tick(0.25);
  };
  // 29.5 and 30.5 lie on either side of the 30-second refresh. The 50 ms pause lets a request sent
  // too early reach the server before the count is checked.
  advanceTo(29.5);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(board_.Reads(), 1);
  advanceTo(30.5);
  EXPECT_TRUE(board_.server().WaitForRequests(kReadPath, 2));
  Settle();

  display_->gameObject()->SetActive(false);
  // Far enough to pass the refresh that would have come at about 60 seconds.
  advanceTo(80);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(board_.Reads(), 2);  // hidden: no reads
  display_->gameObject()->SetActive(true);
  engine_->Run(1);
  // The third read comes soon after the board is shown again, without another 30 seconds of game
  // time.
  EXPECT_TRUE(board_.server().WaitForRequests(kReadPath, 3));
  Settle();
}

TEST_F(LegacyBoardTest, SendScoreSendsOnlyAChangedScoreAndNeverResendsAFailedOne) {
  Build(1, "Ann", "40");
  engine_->Run(1);
  EXPECT_EQ(save_->currentScore, 40);
  EXPECT_EQ(save_->myScore->text, "BEST SCORE: 0");
  // Counts adds that reached the server, including refused ones, since the target is recorded
  // whatever the answer.
  auto adds = [&] {
    int n = 0;
    for (auto& t : board_.Targets()) n += t.find("/add/") != std::string::npos;
    return n;
  };

  // The service refuses: logged with its status line, stored anyway, not sent again.
  board_.server().SetStatus("/lb/" + kPrivate + "/add/Ann/40", 503);
  save_->SendScore();
  ASSERT_TRUE(PlayUntil([&] { return adds() == 1; }));
  Settle();
  EXPECT_TRUE(log_.Has(LogLevel::Error, "Error uploadingHTTP/1.1 503 Service Unavailable"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::highscore), 40);
  // The score was stored as 40 although the service refused it, so it now counts as unchanged and
  // nothing is sent.
  save_->SendScore();
  Settle();
  EXPECT_EQ(adds(), 1);

  // A lower score replaces the stored one and is sent.
  board_.AcceptAdd("Ann", 12);
  // Set directly, past the text it was read from. The rule is "different", not "higher": 12 is
  // below the stored 40 and still goes out.
  save_->currentScore = 12;
  save_->SendScore();
  ASSERT_TRUE(PlayUntil([&] { return adds() == 2; }));
  Settle();
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::highscore), 12);
  EXPECT_TRUE(log_.Has(LogLevel::Info, "Upload Successful"));
}

TEST_F(LegacyBoardTest, ScoreTextThatIsNotANumberCountsAsZero) {
  // The whole text must be a number that fits: "12a" does not count as 12, and 99999999999 is
  // above the largest 32-bit int, 2147483647.
  for (const char* text : {"abc", "", "12a", "99999999999"}) {
    Build(1, "Ann", text);
    engine_->Run(1);
    EXPECT_EQ(save_->currentScore, 0) << text;
    // All components sit on the same object, so this removes the whole board before the next text
    // builds another.
    Destroy(save_->gameObject());
    engine_->Run(1);
  }
}

TEST_F(LegacyBoardTest, UnreachableServiceAndMissingSettingsSendNothingAndLeakNoCode) {
  // Nobody listens on the address: curl's message is logged, the codes are not.
  {
    // Supplies an address with a real port, then stops at the end of the block. The setting keeps
    // the address after nothing answers there any more.
    HttpTestServer gone;
    Settings::Set("legacy_board.web_url", gone.Url("/lb/"));
  }
  Build(1);
  Settle();
  HighScores::UploadScore("Ann", 5);
  Settle();
  EXPECT_TRUE(log_.Contains("Error uploading"));

  // Without a code the board is not configured: a warning names the setting, nothing is sent.
  Settings::Set("legacy_board.web_url", board_.base());
  Settings::Set("legacy_board.public_code", "");
  log_.Clear();
  client_->DownloadScores();
  Settle();
  EXPECT_TRUE(log_.Contains("legacy_board.public_code"));
  // Covers the whole test, as the earlier requests went to the stopped server's address.
  EXPECT_EQ(board_.server().TotalRequests(), 0);
}

TEST_F(LegacyBoardTest, PanelReadsOnlyOnceOpenedAndSendsThePlayersScore) {
  PlayerPrefs::SetString(PrefKeys::My_Name, "Zoe/Q");
  PlayerPrefs::SetInt(PrefKeys::SCORE_AMOUNT, 33);
  board_.Fill(1);
  board_.AcceptAdd("Zoe/Q", 33);
  GameObject* panel = MakeHighScoresPanel(&canvas_->transform());
  EXPECT_EQ(panel->name(), "HighScoresPanel");
  EXPECT_FALSE(panel->activeSelf());
  // Gives a closed panel time to start a read if it wrongly would. The pause after it lets such a
  // request arrive.
  engine_->Run(5);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(board_.server().TotalRequests(), 0);  // closed: the board is not asked

  panel->SetActive(true);
  ASSERT_TRUE(PlayUntil([&] { return board_.Reads() == 1; }));
  Settle();
  Transform* rows = panel->transform().Find("Card/Rows");
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->childCount(), 10);
  EXPECT_EQ(rows->Find("Row1/Name")->gameObject()->GetComponent<Text>()->text, "player1");
  // The board has one entry, so the second row shows only its number.
  EXPECT_EQ(rows->Find("Row2/Name")->gameObject()->GetComponent<Text>()->text, "2. ");

  panel->transform().Find("Card/SendScore")->gameObject()->GetComponent<Button>()->onClick.Invoke();
  ASSERT_TRUE(PlayUntil([&] { return board_.Reads() == 2; }));
  Settle();
  auto targets = board_.Targets();
  // The slash in the player's name travels as %2F, so the name stays one path segment when it
  // comes from the stored settings too.
  EXPECT_NE(std::find(targets.begin(), targets.end(), "/lb/" + kPrivate + "/add/Zoe%2FQ/33"), targets.end());
  EXPECT_EQ(panel->transform().Find("Card/BestScore")->gameObject()->GetComponent<Text>()->text, "BEST SCORE: 33");
}

// No board configured: the list says it is not available, at once and for good, instead of
// "Fetching..." for ever, asks nobody and cannot send.
TEST_F(LegacyBoardTest, WithoutAnAddressTheListSaysItIsNotAvailable) {
  struct Case { const char* url; const char* code; };
  for (const Case& c : {Case{"", kPublic.c_str()}, Case{nullptr, ""}}) {
    SCOPED_TRACE(c.url ? "no address" : "no read code");
    Settings::Set("legacy_board.web_url", c.url ? c.url : board_.base());
    Settings::Set("legacy_board.public_code", c.code);
    Build(3);
    engine_->Run(1);
    EXPECT_EQ(display_->rNames[0]->text, DisplayHighscores::kNotAvailable);
    EXPECT_EQ(display_->rNames[1]->text, "");
    display_->gameObject()->SetActive(false);
    display_->gameObject()->SetActive(true);
    engine_->Run(40);
    EXPECT_EQ(display_->rNames[0]->text, DisplayHighscores::kNotAvailable);
    EXPECT_EQ(board_.Reads(), 0);
    Destroy(display_->gameObject(), 0);
    engine_->Run(0.1);
  }

  // The panel shows its notice over the empty rows, and its send button is off.
  Settings::Set("legacy_board.web_url", "");
  GameObject* panel = MakeHighScoresPanel(&canvas_->transform());
  panel->SetActive(true);
  engine_->Run(1);
  Transform* notice = panel->transform().Find("Card/NotAvailable");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->gameObject()->activeInHierarchy());
  EXPECT_EQ(panel->transform().Find("Card/Rows/Row1/Name")->gameObject()->GetComponent<Text>()->text, "");
  EXPECT_FALSE(panel->transform().Find("Card/SendScore")->gameObject()->GetComponent<Button>()->interactable);
  EXPECT_EQ(board_.server().TotalRequests(), 0);
}

}  // namespace

// The profile on the leaderboard, end to end: a new device registers, wins a level and finds
// itself among the week's seed entries; then it names itself, picks a photo from a file, saves,
// and the board shows the new name with that photo.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "fixtures/child_process.h"
#include "fixtures/game_run.h"
#include "gameplay/level_templates.h"
#include "platform/backend/default_backend.h"
#include "platform/backend/embedded_backend.h"
#include "platform/media/image_codec.h"
#include "platform/resources/resources.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using game_run::ScriptLine;

namespace {

// The week's seed entries as the weekly reset leaves them; no record of this device yet.
void SeedBoard(const fs::path& data) {
  // The seeds have three top entries with scores 45, 36 and 27 (45 - 9 * i) and avatars 5 to 7. A
  // braced list of pairs whose first member is a string turns into a JSON object, so each
  // assignment below makes one record.
  json users;
  const char* top[] = {"Brivo", "Orlina", "Tamsk"};
  for (int i = 0; i < 3; ++i)
    users["Top Score " + std::to_string(i + 1)] = {{"Score", 45 - 9 * i}, {"Name", top[i]}, {"AvatarIndex", 5 + i}, {"Email", " "}};
  // Thirteen fillers: keys "Score 4" to "Score 16", with scores running from 4 to 16 as well. For
  // i = 13 the key is "Score 16" and the score 16, the best filler and so the first one below the
  // player's 21.
  for (int i = 1; i <= 13; ++i)
    users["Score " + std::to_string(i + 3)] = {{"Score", 3 + i}, {"Name", "User"}, {"AvatarIndex", i}, {"Email", " "}};
  fs::create_directories(data);
  // The store opens on the same directory that the program later gets as --data-dir, which is how
  // the seeds reach it.
  DefaultBackend::Install(OpenEmbeddedBackend(data.string(), {}));
  // LastResetDate has to agree with the preference of the same name passed to the program, and
  // both lie one day before its --now. Change one and the others must follow.
  auto done = DefaultBackend::Services().DatabaseRoot().SetValue(
      {{"UsersNew", users}, {"ResetScore", {{"IsReset", false}}}, {"LastResetDate", "2026-12-21"}});
  // The write finishes on its own time, so poll once a millisecond, for at least ten seconds
  // before giving up. A write that never completes then fails the assertion instead of hanging the
  // test.
  for (int i = 0; i < 10000 && !done.IsCompleted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(done.IsSucceeded());
  // Put the test's own backend away before the program is started on the same directory.
  DefaultBackend::Reset();
}

// Looks at direct children only, unlike game_run::FindNode, and gives null when none has the name.
// The pointer leads into `node`, so it is good only while that tree lives. `node` must have a
// "children" member, since operator[] on a const json does not add one.
const json* Child(const json& node, const std::string& name) {
  for (const auto& c : node["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

// Name and score of each shown row, and the picture's name of the row called `who`.
std::vector<std::string> Rows(const json& tree, const std::string& who, std::string* picture) {
  // The result keeps the order of places and leaves out absent or inactive rows. `picture` is
  // written only when a row is called `who`, so callers reusing the string clear it first. Should
  // two rows share the name, the lower one on the board wins.
  std::vector<std::string> shown;
  // A tree without a "Rows" node gives an empty list, which fails the caller's comparison with a
  // readable difference.
  const json* rows = game_run::FindNode(tree["tree"], "Rows");
  if (!rows) return shown;
  for (int place = 1; place <= 10; ++place) {
    const json* row = Child(*rows, "Row" + std::to_string(place));
    if (!row || !(*row)["active"].get<bool>()) continue;
    // A row that is shown must have the TxtUserName and TxtScore children, as they are
    // dereferenced unchecked. Ring and AvatarImage are needed only in the row that matches `who`.
    const std::string name = (*Child(*row, "TxtUserName"))["text"];
    shown.push_back(name + " " + (*Child(*row, "TxtScore"))["text"].get<std::string>());
    if (name == who) *picture = (*Child(*Child(*row, "Ring"), "AvatarImage"))["sprite"].get<std::string>();
  }
  return shown;
}

// The whole run is one script written up front, fed to the program and judged afterwards from its
// output, its preferences and the data it left on disk. The order of the three printed entries
// (tree, tree, prefs) is what the checks index by.
TEST(ProfileBoardScriptTest, RegisterWinThenAPhotoFromAFileShowsOnTheBoard) {
  game_run::ScratchDir scratch("twinpix_profile_board");
  ASSERT_TRUE(scratch.ok());
  ASSERT_TRUE(fs::exists(game_run::kBinary)) << "build the twinpix program first";
  const fs::path data = scratch.path() / "data";
  SeedBoard(data);
  ImageData photo;
  // Every pixel becomes 30, 255, 255 with full alpha. One flat colour survives scaling unchanged,
  // so the red value 30 can be looked for in the stored picture at the end.
  photo.width = photo.height = 300;
  photo.rgba.assign(300 * 300 * 4, 255);
  for (size_t i = 0; i < photo.rgba.size(); i += 4) photo.rgba[i] = 30;
  const auto png = EncodePng(photo);
  const fs::path file = scratch.path() / "me.png";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

  Resources::SetRoot(TWINPIX_ASSET_DIR);
  // The level is also read here, in the test process, because the number of its differences sets
  // how many taps the script needs.
  const LevelTemplate* level = LevelTemplates::Find("Anime", 0);
  ASSERT_TRUE(level);
  const std::string shots = scratch.path().string();
  std::ostringstream s;
  s << ScriptLine(0.3, R"("do": "tap", "path": "**/CloseAdDisclaimer")")
    << ScriptLine(0.5, R"("do": "wait", "text": "Firebase User Loaded Successfully", "timeout": 40)");
  double at = 1.0;
  for (size_t i = 0; i < level->differences.size(); ++i, at += 0.3)
    s << ScriptLine(at, std::string(R"("do": "tap", "path": ")") +
                            (i % 2 ? "**/CopyFrame/Copy/" : "**/OriginalFrame/Original/") + std::to_string(i) + "\"");
  // The score was preset to 20 by the SCORE_AMOUNT preference, so one win must send 21.
  s << ScriptLine(at, R"("do": "wait", "text": "SENDING SCORE:21", "timeout": 10)")
    << ScriptLine(at + 1.5, R"("do": "tap", "path": "**/GameWinText/**/OnClickHomeButton")")
    << ScriptLine(at + 3.5, R"("do": "tap", "path": "LevelSelection/**/TopBar/OnClick_playbtn")")
    << ScriptLine(at + 2, R"("do": "wait", "text": "Not eligible for daily reward yet!", "timeout": 20)");
  // The leaderboard button is tapped repeatedly, every two seconds from at + 8 until at + 14, and
  // `at` then moves past these taps.
  for (double t = at + 8; t < at + 14; t += 2) s << ScriptLine(t, R"("do": "tap", "path": "**/LeaderboardButton")");
  at += 14;
  // This first tree becomes lines[0], the board under the placeholder name. Escape comes after it,
  // so that the board is still open when it is listed.
  s << ScriptLine(at, R"("do": "wait", "text": "POPULATE NEW LEADERBOARD", "timeout": 20)")
    << ScriptLine(at + 1, R"("do": "screenshot", "file": ")" + shots + R"(/board_before.png")")
    << ScriptLine(at + 1, R"("do": "tree")")
    << ScriptLine(at + 1.2, R"("do": "key", "key": "Escape")");
  at += 2;
  // The doubled backslash leaves \b in the script, which JSON reads as a backspace. Six of them
  // are more than enough to clear the four letters of "Name" before the new text.
  const std::string erase = "\\b\\b\\b\\b\\b\\b";
  // The pick entry at + 1.7 names the file before PickImage is tapped at + 1.8, so the choice is
  // ready when the picture is asked for. The second tree and the preferences follow only after the
  // save and a new visit to the board.
  s << ScriptLine(at, R"("do": "tap", "path": "**/OnClick_ProfilBtn")")
    << ScriptLine(at + 0.5, R"("do": "tap", "path": "**/Profile_Screen/Card/InputName")")
    << ScriptLine(at + 0.7, R"("do": "text", "text": ")" + erase + R"(Pixie")")
    << ScriptLine(at + 1.0, R"("do": "tap", "path": "**/Profile_Screen/Card/InputEmail")")
    << ScriptLine(at + 1.2, R"("do": "text", "text": ")" + erase + R"(pixie@example.com")")
    << ScriptLine(at + 1.5, R"("do": "tap", "path": "**/Profile_Screen/Card/_OnCLickProfilePhoto")")
    << ScriptLine(at + 1.7, R"("do": "pick", "file": ")" + file.string() + "\"")
    << ScriptLine(at + 1.8, R"("do": "tap", "path": "**/avatarSelect/Card/PickImage")")
    << ScriptLine(at + 2.5, R"("do": "tap", "path": "**/avatarSelect/Card/CloseAvatSelecT")")
    << ScriptLine(at + 2.8, R"("do": "screenshot", "file": ")" + shots + R"(/profile.png")")
    << ScriptLine(at + 3, R"("do": "tap", "path": "**/Profile_Screen/Card/OnClickOk")")
    << ScriptLine(at + 3, R"("do": "wait", "text": "FireBase User Data Updated", "timeout": 20)")
    << ScriptLine(at + 5, R"("do": "tap", "path": "**/LeaderboardButton")")
    << ScriptLine(at + 5, R"("do": "wait", "text": "POPULATE NEW LEADERBOARD", "timeout": 20)")
    << ScriptLine(at + 7, R"("do": "screenshot", "file": ")" + shots + R"(/board_after.png")")
    << ScriptLine(at + 7, R"("do": "tree")") << ScriptLine(at + 7, R"("do": "prefs")")
    << ScriptLine(at + 7, R"("do": "quit")");

  std::string out, err;
  // The script arrives on standard input ("--script -"). LastRewardTime is one hour before --now,
  // which gives the "Not eligible for daily reward yet!" text the script waits for. The program's
  // own limit of 150 seconds is below the 180 given to Run, so it can end by itself first.
  ASSERT_EQ(ChildProcess::Run({game_run::kBinary, "--headless", "--max-seconds", "150", "--data-dir", data.string(),
                               "--start-screen", "Gameplay", "--now", "2026-12-22T12:00:00Z", "--pref",
                               "SCORE_AMOUNT=20", "--pref", "LastResetDate=2026-12-21", "--pref", "PreLevelShow=1",
                               "--pref", "RatedAlready=1", "--pref", "TutorialComplete=1", "--pref",
                               "LastRewardTime=2026-12-22T11:00:00Z", "--script", "-"},
                              &out, &err, s.str(), 180, game_run::kNoDisplay),
            0)
      << err;
  // A zero exit code is not enough here: the error output must also be free of waits that ran out
  // and of taps that met no active object.
  EXPECT_EQ(err.find("timed out"), std::string::npos) << err;
  EXPECT_EQ(err.find("no active object"), std::string::npos) << err;
  // Parsing with exceptions off turns a broken line into a discarded value, and the count below
  // must still be exactly three.
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(json::parse(line, nullptr, false));
  ASSERT_EQ(lines.size(), 3u) << out;

  // Registered as the placeholder, the win puts it among the seeds.
  std::string picture;
  // Seventeen records compete for ten rows: 45, 36, 27, the player's 21, then fillers 16 down to
  // 11. Fillers 10 to 4 fall off the end.
  EXPECT_EQ(Rows(lines[0], "Name", &picture),
            (std::vector<std::string>{"Brivo 45", "Orlina 36", "Tamsk 27", "Name 21", "User 16", "User 15", "User 14",
                                      "User 13", "User 12", "User 11"}));
  // Saved: the new name, with the picked photo.
  picture.clear();
  // The score is unchanged, so the renamed player must keep fourth place, and no second row may
  // remain under "Name".
  EXPECT_EQ(Rows(lines[1], "Pixie", &picture),
            (std::vector<std::string>{"Brivo 45", "Orlina 36", "Tamsk 27", "Pixie 21", "User 16", "User 15", "User 14",
                                      "User 13", "User 12", "User 11"}));
  // The first line of device_id is the key of the player's record, and of the photo's path in
  // storage too.
  std::ifstream idFile(data / "device_id");
  std::string id;
  std::getline(idFile, id);
  EXPECT_EQ(picture, id) << "the player's own photo, by the record's key";
  // With a photo of one's own, no built-in avatar number is kept.
  EXPECT_EQ(lines[2]["SelectedAvatar"], -1);
  EXPECT_EQ(lines[2]["SignedInEmail"], "pixie@example.com");

  // What the board shows is the picked photo, as stored for everybody.
  DefaultBackend::Install(OpenEmbeddedBackend(data.string(), {}));
  // The program has ended by now, so this reads what it left on disk.
  auto bytes = DefaultBackend::Services().StorageRoot().Child("UsersNew/" + id).GetBytes(262144);
  for (int i = 0; i < 10000 && !bytes.IsCompleted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(bytes.IsSucceeded());
  const ImageData stored = DecodeImage(bytes.Result());
  // The 300 pixel photo was scaled down to 256 when it was stored.
  EXPECT_EQ(stored.width, 256);
  // Red byte of the pixel in column 128 of row 128: (128 * 256 + 128) * 4 = 131584. It lies well
  // inside the picture, away from the edges.
  EXPECT_EQ(stored.rgba[(128 * 256 + 128) * 4], 30);
  DefaultBackend::Reset();
}

}  // namespace

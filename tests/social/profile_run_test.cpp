// The real program: a new player fills in the profile with a photo picked from a file and saves
// it; the next start signs in with that e-mail address.
#include <fstream>
#include <functional>

#include "backend/backend_game_fixture.h"
#include "fixtures/child_process.h"
#include "fixtures/game_run.h"

using json = nlohmann::json;
using game_run::ScriptLine;

namespace backend_test {
namespace {

class ProfileRunTest : public GameBackendTest {
 protected:
  // One headless run on the test's data folder; standard output's JSON lines.
  std::vector<json> RunGame(const std::string& script, std::string* err) {
    std::string out;
    EXPECT_EQ(ChildProcess::Run({game_run::kBinary, "--headless", "--data-dir", dir_, "--now", "2026-12-22T12:00:00Z",
                                 "--max-seconds", "90", "--script", "-"},
                                &out, err, script, 120, game_run::kNoDisplay),
              0)
        << *err;
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(json::parse(line, nullptr, false));
    return lines;
  }
};

TEST_F(ProfileRunTest, PhotoFromAFileAndSignInByEmailOnTheNextStart) {
  ASSERT_TRUE(std::filesystem::exists(game_run::kBinary)) << "build twinpix first";
  ImageData photo;
  photo.width = 640;
  photo.height = 480;
  photo.rgba.assign(640 * 480 * 4, 255);
  for (size_t i = 0; i < photo.rgba.size(); i += 4) photo.rgba[i + 1] = 40;
  const auto png = EncodePng(photo);
  const std::string file = dir_ + "/me.png";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

  // Register, open the profile, type name and address over the placeholders, pick, save.
  const std::string erase = "\\b\\b\\b\\b\\b\\b";
  std::string script = ScriptLine(0, R"("do": "wait", "text": "Firebase User Loaded Successfully ", "timeout": 60)");
  script += ScriptLine(10, R"("do": "tap", "path": "**/CollectReward")");
  script += ScriptLine(10.6, R"("do": "tap", "path": "**/tutorialPanel/Card/Later")");
  script += ScriptLine(11, R"("do": "tap", "path": "**/OnClick_ProfilBtn")");
  script += ScriptLine(11.5, R"("do": "tap", "path": "**/Profile_Screen/Card/InputName")");
  script += ScriptLine(11.7, R"("do": "text", "text": ")" + erase + R"(Pixie")");
  script += ScriptLine(12, R"("do": "tap", "path": "**/Profile_Screen/Card/InputEmail")");
  script += ScriptLine(12.2, R"("do": "text", "text": ")" + erase + R"(pixie@example.com")");
  script += ScriptLine(12.5, R"("do": "tap", "path": "**/Profile_Screen/Card/_OnCLickProfilePhoto")");
  script += ScriptLine(12.7, R"("do": "pick", "file": ")" + file + R"(")");
  script += ScriptLine(12.8, R"("do": "tap", "path": "**/avatarSelect/Card/PickImage")");
  script += ScriptLine(13.5, R"("do": "tap", "path": "**/avatarSelect/Card/CloseAvatSelecT")");
  script += ScriptLine(14, R"("do": "tap", "path": "**/Profile_Screen/Card/OnClickOk")");
  script += ScriptLine(14, R"("do": "wait", "text": "FireBase User Data Updated", "timeout": 20)");
  script += ScriptLine(14, R"("do": "wait", "text": "Image uploaded to Firebase Storage", "timeout": 20)");
  script += ScriptLine(16.5, R"("do": "prefs")");
  script += ScriptLine(16.5, R"("do": "quit")");
  std::string err;
  auto lines = RunGame(script, &err);
  ASSERT_EQ(lines.size(), 1u) << err;
  EXPECT_EQ(lines[0]["SelectedAvatar"], -1);
  EXPECT_EQ(lines[0]["SignedInEmail"], "pixie@example.com");
  EXPECT_EQ(err.find("script line"), std::string::npos) << err;

  // The next start signs in by the address; the photo comes back from the file store.
  script = ScriptLine(0, R"("do": "wait", "text": "Firebase User Loaded Successfully ", "timeout": 60)");
  script += ScriptLine(1, R"("do": "prefs")");
  script += ScriptLine(1, R"("do": "quit")");
  lines = RunGame(script, &err);
  ASSERT_EQ(lines.size(), 1u) << err;
  EXPECT_NE(err.find("User Sign Device Id "), std::string::npos) << err;
  EXPECT_EQ(err.find("SKIPPING LOG IN"), std::string::npos) << err;
  EXPECT_EQ(lines[0]["SignedInEmail"], "pixie@example.com");

  PlayerPrefs::Open(Paths::Combine(dir_, "prefs.sqlite"));  // the device id lives beside it
  EmbeddedBackendOptions fast;
  fast.fullSync = false;
  DefaultBackend::Install(OpenEmbeddedBackend(dir_, fast));
  std::string id = Paths::ReadAllText(dir_ + "/device_id");
  id.erase(id.find_last_not_of("\n") + 1);
  const json record = Get("/UsersNew/" + id);
  EXPECT_EQ(record["Name"], "Pixie");
  EXPECT_EQ(record["Email"], "pixie@example.com");
  EXPECT_EQ(record["BackUpEmail"], "");
  EXPECT_EQ(record["AvatarIndex"], -1);
  auto bytes = Wait(DefaultBackend::Services().StorageRoot().Child("UsersNew/" + id).GetBytes(262144));
  ASSERT_TRUE(bytes.IsSucceeded());
  const ImageData stored = DecodeImage(bytes.Result());
  EXPECT_EQ(stored.width, 256);
  EXPECT_EQ(stored.height, 256);
  EXPECT_EQ(stored.rgba[1], 40);
  PlayerPrefs::Close();
}

// A new install's record holds the words "Name" and "Email" until the player saves: the fields
// show them as empty (the hint shows instead), so typing never appends to them.
TEST_F(ProfileRunTest, PlaceholderRecordShowsEmptyFieldsAndTypingReplacesNothing) {
  ASSERT_TRUE(std::filesystem::exists(game_run::kBinary)) << "build twinpix first";
  std::string script = ScriptLine(0, R"("do": "wait", "text": "Firebase User Loaded Successfully ", "timeout": 60)");
  script += ScriptLine(10, R"("do": "tap", "path": "**/CollectReward")");
  script += ScriptLine(10.6, R"("do": "tap", "path": "**/tutorialPanel/Card/Later")");
  script += ScriptLine(11, R"("do": "tap", "path": "**/OnClick_ProfilBtn")");
  script += ScriptLine(11.5, R"("do": "tree")");
  script += ScriptLine(11.5, R"("do": "tap", "path": "**/Profile_Screen/Card/InputName")");
  script += ScriptLine(11.7, R"("do": "text", "text": "Alice")");
  script += ScriptLine(12, R"("do": "tap", "path": "**/Profile_Screen/Card/InputEmail")");
  script += ScriptLine(12.2, R"("do": "text", "text": "alice@example.com")");
  script += ScriptLine(14, R"("do": "tap", "path": "**/Profile_Screen/Card/OnClickOk")");
  script += ScriptLine(14, R"("do": "wait", "text": "FireBase User Data Updated", "timeout": 20)");
  script += ScriptLine(16, R"("do": "prefs")");
  script += ScriptLine(16, R"("do": "quit")");
  std::string err;
  auto lines = RunGame(script, &err);
  ASSERT_EQ(lines.size(), 2u) << err;
  // The fields' own texts are empty, so their hints show.
  std::function<const json*(const json&, const std::string&)> find = [&](const json& n, const std::string& tail) -> const json* {
    if (n.is_object() && n.contains("path") && n["path"].is_string()) {
      const std::string path = n["path"];
      if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0) return &n;
    }
    if (n.is_object() && n.contains("children"))
      for (const json& c : n["children"])
        if (const json* f = find(c, tail)) return f;
    if (n.is_array())
      for (const json& c : n)
        if (const json* f = find(c, tail)) return f;
    return nullptr;
  };
  for (const char* field : {"InputName", "InputEmail"}) {
    const json* text = find(lines[0]["tree"], std::string("Profile_Screen/Card/") + field + "/Text");
    ASSERT_TRUE(text) << field;
    EXPECT_EQ(text->value("text", std::string("?")), "") << field;
  }
  EXPECT_EQ(lines[1]["My_Name"], "Alice");
  EXPECT_EQ(lines[1]["SignedInEmail"], "alice@example.com");

  PlayerPrefs::Open(Paths::Combine(dir_, "prefs.sqlite"));
  EmbeddedBackendOptions fast;
  fast.fullSync = false;
  DefaultBackend::Install(OpenEmbeddedBackend(dir_, fast));
  std::string id = Paths::ReadAllText(dir_ + "/device_id");
  id.erase(id.find_last_not_of("\n") + 1);
  const json record = Get("/UsersNew/" + id);
  EXPECT_EQ(record["Name"], "Alice");
  EXPECT_EQ(record["Email"], "alice@example.com");
  PlayerPrefs::Close();
}

}  // namespace
}  // namespace backend_test

// The twinpix program end to end: scripted headless runs, preferences from the command line,
// the quit paths. Each case runs the built program as a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <cstring>
#include <sstream>

#include "fixtures/child_process.h"
#include "fixtures/game_run.h"
#include "fixtures/store_file.h"
#include "platform/app/script_runner.h"
#include "platform/media/image_codec.h"
#include "platform/storage/paths.h"
#include "scenes/store_notice.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using game_run::FindNode;
using game_run::kBinary;
using game_run::kNoDisplay;

// Splits output into lines and drops empty ones, so a count of lines is a count of real messages.
// A last line without a newline still counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// Every test gets its own scratch folder, and all runs within one test share the data folder
// inside it. That lets a second process check what the first one stored.
class AppScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so a missing program gives one
    // clear message.
    ASSERT_TRUE(scratch_.ok());
    ASSERT_TRUE(fs::exists(kBinary)) << "build the twinpix program first";
  }

  // The extra arguments go after the defaults. The unknown screen test relies on this: its own
  // --start-screen follows the Demo given here and is the one that counts.
  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> a{kBinary, "--data-dir", (dir_ / "data").string(), "--start-screen", "Demo"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // Runs the program to its end and returns its exit code. The codes expected below are 0 for a
  // normal run, 1 when the run itself fails (no display, a preference not stored) and 2 for a
  // command line that is refused.
  int Run(std::vector<std::string> extra, std::string* out, std::string* err, const std::string& input = "") {
    return ChildProcess::Run(Args(std::move(extra)), out, err, input, 60, kNoDisplay);
  }
  // Starts a fresh process without --pref, so the result can come only from the store on disk.
  // Parsing without exceptions turns bad output into a discarded value, which compares unequal to
  // any expected object.
  json DumpPrefs() {
    std::string out, err;
    EXPECT_EQ(Run({"--dump-prefs"}, &out, &err), 0) << err;
    return json::parse(out, nullptr, false);
  }

  // dir_ is initialised from scratch_, so scratch_ has to stay declared first.
  game_run::ScratchDir scratch_{"twinpix_app"};
  const fs::path& dir_ = scratch_.path();
};

TEST(ScriptPathTest, Patterns) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  const Case cases[] = {
      {"Canvas/Panel/CountButton", "Canvas/Panel/CountButton", true},
      {"Canvas/*/CountButton", "Canvas/Panel/CountButton", true},
      {"Canvas/*/CountButton", "Canvas/CountButton", false},
      {"Canvas/*", "Canvas/Panel/CountButton", false},
      {"**/CountButton", "Canvas/Panel/CountButton", true},
      {"**/CountButton", "CountButton", true},
      {"Canvas/**/Text", "Canvas/Panel/CountButton/Text", true},
      {"Canvas/**", "Canvas", true},
      {"**/CountButton", "Canvas/Panel/CountButtonText", false},
      {"Panel/CountButton", "Canvas/Panel/CountButton", false},
      {"**", "Anything/At/All", true},
      {"**/**/**/Text", "Canvas/Panel/Text", true},
      {"**/**/Text/**", "Text", true},
      {"*/**/*", "Canvas", false},
      {"*/**/*", "Canvas/Text", true},
      {"Canvas/**/Panel/**/Text", "Canvas/A/Panel/B/Panel/Text", true},
      {"Canvas/**/Panel/*/Text", "Canvas/Panel/Text", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScriptRunner::PathMatches(c.pattern, c.path), c.match) << c.pattern << " vs " << c.path;

  // Many "**" cost no more than a few: trying every split of the path for each of them in turn
  // took seconds at 48 segments, and never ends at these sizes.
  std::string many;
  // Gives 64 wildcard segments against a path of 14, so nearly all of them have to match nothing.
  for (int i = 0; i < 64; ++i) many += "**/";
  const std::string deep = "Canvas/Panel/Row0/Row1/Row2/Row3/Row4/Row5/Row6/Row7/Row8/Row9/Button/Text";
  // A mismatch is the costly case, since a naive search gives up only after trying every split.
  EXPECT_FALSE(ScriptRunner::PathMatches(many + "Missing", deep));
  EXPECT_TRUE(ScriptRunner::PathMatches(many + "Text", deep));
  EXPECT_TRUE(ScriptRunner::PathMatches(many + "Row5/" + many + "Text", deep));
  // Row4 comes before Row5 in the path, so asking for it after Row5 must fail however the
  // wildcards are spread.
  EXPECT_FALSE(ScriptRunner::PathMatches(many + "Row5/" + many + "Row4/" + many + "Text", deep));
}

// Taps by path and by the coordinates the tree reports, a screenshot, malformed lines skipped.
TEST_F(AppScriptTest, ScriptedDemoRunCountsTapsAndWritesScreenshot) {
  std::string out, err;
  // The first run only asks for the tree, with the script on standard input, to learn where the
  // button is. The second run then taps those coordinates.
  ASSERT_EQ(Run({"--headless", "--fast", "--max-seconds", "30", "--script", "-"}, &out, &err,
                "{\"at\": 0.1, \"do\": \"tree\"}\n{\"do\": \"quit\"}\n"),
            0)
      << err;
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 1u) << out;
  json tree = json::parse(lines[0]);
  EXPECT_EQ(tree["screen"], "Demo");
  const json* button = FindNode(tree["tree"], "CountButton");
  const json* title = FindNode(tree["tree"], "Title");
  ASSERT_TRUE(button && title) << lines[0];
  EXPECT_EQ((*title)["text"], "Twinpix");
  // Reference pixels: origin top-left, y down, inside the 1080x1920 screen.
  const json& r = (*button)["rect"];
  // The title is above the button, so its smaller y confirms that y grows downwards.
  EXPECT_LT((*title)["rect"]["y"].get<double>(), r["y"].get<double>());
  EXPECT_GT(r["x"].get<double>(), 0);
  EXPECT_LT(r["x"].get<double>() + r["w"].get<double>(), 1080);
  EXPECT_LT(r["y"].get<double>() + r["h"].get<double>(), 1920);
  // The centre is worked out as plain numbers now because button, title and r point into tree,
  // which is assigned anew after the second run.
  double cx = r["x"].get<double>() + r["w"].get<double>() / 2, cy = r["y"].get<double>() + r["h"].get<double>() / 2;

  fs::path shot = dir_ / "shot.png";
  // Three taps reach the button: by "**", by "*" and by coordinates. The second and third script
  // lines are the bad ones and must not stop the rest. The wait for "Demo count 3" holds the tree
  // and the screenshot back until all taps have been counted, and the log after quit must not
  // appear.
  std::ofstream script(dir_ / "run.jsonl");
  script << "{\"at\": 0.1, \"do\": \"tap\", \"path\": \"**/CountButton\"}\n"
         << "this is not json\n"
         << "{\"at\": 0.2, \"do\": \"bogus\"}\n"
         << "{\"at\": 0.3, \"do\": \"tap\", \"path\": \"Canvas/*/CountButton\"}\n"
         << "{\"at\": 0.5, \"do\": \"tap\", \"x\": " << cx << ", \"y\": " << cy << "}\n"
         << "{\"at\": 0.6, \"do\": \"wait\", \"text\": \"Demo count 3\", \"timeout\": 5}\n"
         << "{\"do\": \"log\", \"text\": \"counted\"}\n"
         << "{\"do\": \"tree\"}\n"
         << "{\"do\": \"screenshot\", \"file\": \"" << shot.string() << "\"}\n"
         << "{\"do\": \"quit\"}\n"
         << "{\"do\": \"log\", \"text\": \"never\"}\n";
  // Flushes the script to disk before the child process reads it.
  script.close();
  ASSERT_EQ(Run({"--headless", "--fast", "--max-seconds", "30", "--script", (dir_ / "run.jsonl").string()}, &out,
                &err),
            0)
      << err;

  // Standard output holds only the JSON lines of log and tree.
  lines = Lines(out);
  // One line for the log and one for the tree. A third would mean that the script ran on past quit
  // or that other output got mixed in.
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(json::parse(lines[0]), json({{"log", "counted"}}));
  tree = json::parse(lines[1]);
  const json* counter = FindNode(tree["tree"], "CounterText");
  ASSERT_TRUE(counter);
  EXPECT_EQ((*counter)["text"], "Count: 3");
  // Bad lines are reported by their position in the script, counted from 1.
  EXPECT_NE(err.find("script line 2"), std::string::npos) << err;
  EXPECT_NE(err.find("script line 3"), std::string::npos) << err;
  // The wait ended because the text appeared and not because its 5 seconds ran out.
  EXPECT_EQ(err.find("timed out"), std::string::npos) << err;
  EXPECT_NE(err.find("Demo quit"), std::string::npos) << "quit handlers run on a scripted quit";

  ASSERT_TRUE(fs::exists(shot));
  ImageData img = DecodeImage(Paths::ReadAllBytes(shot.string()));
  EXPECT_EQ(img.width, 1080);
  EXPECT_EQ(img.height, 1920);
  // Counts sampled pixels that differ from the first one, not different colours. The loop looks at
  // every 97th pixel, 388 bytes apart, compares red, green and blue without alpha, and stops at
  // three.
  size_t distinct = 0;
  for (size_t i = 4; i < img.rgba.size() && distinct < 3; i += 4 * 97)
    if (std::memcmp(&img.rgba[i], &img.rgba[0], 3) != 0) ++distinct;
  EXPECT_GE(distinct, 3u) << "the screenshot is one flat colour";
}

TEST_F(AppScriptTest, PrefsFromCommandLineAreTypedAndKept) {
  std::string out, err;
  // Works without a display and without --headless, because the dump needs no window. One value
  // holds a space and one holds "^" separators, and both must come through unchanged.
  ASSERT_EQ(Run({"--pref", "COINS_AMOUNT=250", "--pref", "My_Name=Ann Lee", "--pref", "LvlSolvedAnime12=2",
                 "--pref", "LvlProgressLifestyle3=3^7^1", "--dump-prefs"},
                &out, &err),
            0)
      << err;
  // 250 and 2 are JSON numbers here and the other two are strings, so a number stored as text
  // would make the comparison fail.
  json expected = {{"COINS_AMOUNT", 250}, {"LvlProgressLifestyle3", "3^7^1"}, {"LvlSolvedAnime12", 2},
                   {"My_Name", "Ann Lee"}};
  EXPECT_EQ(json::parse(out), expected) << out;
  EXPECT_EQ(DumpPrefs(), expected) << "stored values survive the run";

  struct Bad {
    const char* assignment;
    const char* mentioned;
  };
  // In order: an unknown key, text for a key that takes a number, a level number outside the
  // accepted ones (12 is accepted above, 250 is not), and an argument without "=". The message has
  // to name the key, or the expected form when there is no value.
  for (const Bad& b : {Bad{"NoSuchKey=1", "NoSuchKey"}, Bad{"COINS_AMOUNT=many", "COINS_AMOUNT"},
                       Bad{"LvlSolvedAnime250=1", "LvlSolvedAnime250"}, Bad{"COINS_AMOUNT", "KEY=VALUE"}}) {
    EXPECT_EQ(Run({"--pref", b.assignment, "--dump-prefs"}, &out, &err), 2) << b.assignment;
    // A refused run prints nothing on standard output, so a caller cannot take a partial dump for
    // a result.
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_NE(err.find(b.mentioned), std::string::npos) << err;
  }
  EXPECT_EQ(DumpPrefs(), expected) << "a refused run stores nothing";
}

// A --pref that the store does not keep fails the run instead of being printed as stored: refused
// by the store, or still waiting when another process holds the lock past the wait; a lock let go
// within it is no failure.
TEST_F(AppScriptTest, PrefTheStoreDoesNotKeepFailsTheRun) {
  const std::string file = (dir_ / "data" / "prefs.sqlite").string();
  // The folder is made here because the lock is taken before the program has run in it.
  fs::create_directories(dir_ / "data");
  std::string out, err;
  {
    store_file::LockHolder lock(file);
    ASSERT_TRUE(lock.ok());
    // Release is requested before the program starts, since Run blocks until the child has ended
    // and nothing could let go of the lock meanwhile.
    lock.Release("", 300);
    EXPECT_EQ(Run({"--pref", "COINS_AMOUNT=250", "--dump-prefs"}, &out, &err), 0) << err;
    EXPECT_EQ(json::parse(out, nullptr, false).value("COINS_AMOUNT", 0), 250) << out;
  }
  {
    // No release this time: the holder keeps the lock until the end of the block, after the
    // program has given up.
    store_file::LockHolder lock(file);
    ASSERT_TRUE(lock.ok());
    EXPECT_EQ(Run({"--pref", "COINS_AMOUNT=300", "--dump-prefs"}, &out, &err), 1) << err;
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_NE(err.find("cannot store --pref: the preference store stays locked"), std::string::npos) << err;
  }
  // Read once the lock is gone. It still shows the 250 of the first run, so the 300 was not
  // written late either.
  EXPECT_EQ(store_file::Rows(file).value("COINS_AMOUNT", 0), 250);

  ASSERT_TRUE(store_file::Prepare(file, store_file::kRefuseWrites));
  EXPECT_EQ(Run({"--pref", "COINS_AMOUNT=400", "--dump-prefs"}, &out, &err), 1) << err;
  EXPECT_TRUE(out.empty()) << out;
  EXPECT_NE(err.find("cannot store --pref: writes refused"), std::string::npos) << err;
  // The refused 400 leaves the earlier value in place.
  EXPECT_EQ(store_file::Rows(file).value("COINS_AMOUNT", 0), 250);
}

// A store that refuses every write: the first-start defaults are refused at once, the player sees
// the notice on top of the screen, and it goes away by itself.
TEST_F(AppScriptTest, RefusingStoreShowsTheNoticeOnce) {
  fs::create_directories(dir_ / "data");
  ASSERT_TRUE(store_file::Prepare((dir_ / "data" / "prefs.sqlite").string(), store_file::kRefuseWrites));
  std::string out, err;
  // The two trees are taken at 0.5 s, when the notice should be up, and at 8 s, when it should
  // have gone. Both lie well inside the 30 second limit.
  ASSERT_EQ(Run({"--headless", "--fast", "--max-seconds", "30", "--script", "-"}, &out, &err,
                "{\"at\": 0.5, \"do\": \"tree\"}\n{\"at\": 8, \"do\": \"tree\"}\n{\"do\": \"quit\"}\n"),
            0)
      << err;
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  std::vector<bool> shown;
  for (const auto& line : lines) {
    json tree = json::parse(line);
    // The notice node must be in both trees. What changes is the active flag of its card, so
    // hiding does not remove the node.
    const json* notice = FindNode(tree["tree"], "StoreNotice");
    ASSERT_TRUE(notice) << line;
    // Searched below the notice only, because names such as "Text" can also occur elsewhere in the
    // tree.
    const json* card = FindNode((*notice)["children"], "Card");
    const json* text = FindNode((*notice)["children"], "Text");
    ASSERT_TRUE(card && text) << line;
    EXPECT_EQ((*text)["text"], StoreNotice::kText);
    shown.push_back((*card)["active"].get<bool>());
  }
  // Visible in the first tree and hidden in the second.
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_NE(err.find("prefs: cannot store Sound: writes refused"), std::string::npos) << err;
}

TEST_F(AppScriptTest, SigtermRunsQuitHandlersAndKeepsPrefs) {
  ChildProcess game;
  ASSERT_TRUE(game.Start(Args({"--headless", "--pref", "COINS_AMOUNT=7", "--max-seconds", "30"}), "", kNoDisplay));
  ASSERT_TRUE(game.WaitForStderr("Demo ready", 20)) << game.err();
  // Right after the first frame the workers start: the signal must reach the loop wherever the
  // kernel delivers it, and the quit must be quick (Wait kills the game at the bound).
  game.Signal(SIGTERM);
  EXPECT_EQ(game.Wait(2), 0) << game.err();
  EXPECT_NE(game.err().find("Quit signal received"), std::string::npos) << game.err();
  EXPECT_NE(game.err().find("Demo quit"), std::string::npos) << game.err();
  EXPECT_TRUE(game.out().empty()) << game.out();
  EXPECT_EQ(DumpPrefs().value("COINS_AMOUNT", 0), 7);
}

TEST_F(AppScriptTest, WithoutDisplaySaysSoInOneLine) {
  std::string out, err;
  // Neither a display nor --headless is given, so the program has to stop and name the option that
  // would help.
  EXPECT_EQ(Run({}, &out, &err), 1);
  auto lines = Lines(err);
  ASSERT_EQ(lines.size(), 1u) << err;
  EXPECT_NE(lines[0].find("--headless"), std::string::npos) << err;
  EXPECT_TRUE(out.empty());
}

// In the window the console keeps to warnings and errors and the data folder's twinpix.log takes
// every line; headless runs show info on standard error and write no file; --log-level sets the
// console of either. The window runs on SDL's dummy video driver, so no display is needed.
TEST_F(AppScriptTest, LogGoesToTheConsoleByModeAndToTheFileInTheWindow) {
  // The made-up display would have D-Bus try to start a session bus for it (and leave a buffer
  // behind that LeakSanitizer reports), so there is none.
  const std::map<std::string, std::optional<std::string>> window{{"DISPLAY", ":99"},
                                                                 {"WAYLAND_DISPLAY", std::nullopt},
                                                                 {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                                                 {"SDL_VIDEODRIVER", "dummy"},
                                                                 {"SDL_RENDER_DRIVER", "software"},
                                                                 {"SDL_AUDIODRIVER", "dummy"}};
  struct Case {
    const char* name;
    bool headless;
    const char* level;  // nullptr: not given
    bool consoleInfo, consoleWarning, file;
  };
  // The file column depends on the mode alone: "window, off" silences the console and still writes
  // the file, while no headless case creates one.
  const Case cases[] = {
      {"window", false, nullptr, false, true, true},  {"window at info", false, "info", true, true, true},
      {"window, off", false, "off", false, false, true}, {"headless", true, nullptr, true, true, false},
      {"headless at error", true, "error", false, false, false},
  };
  // One message of each level that every run produces, at the start and at the time limit. Whether
  // each shows up on standard error tells which levels the console lets through.
  const std::string info = "starting on Demo", warning = "Stopping after --max-seconds";
  for (const Case& c : cases) {
    const fs::path data = dir_ / "data";
    // Without this, a log file from an earlier window case would still be there when a headless
    // case checks that none exists.
    fs::remove_all(data);
    // The short limit makes each run end by itself with code 0, and reaching it produces the
    // warning looked for below.
    std::vector<std::string> args = Args({"--fast", "--max-seconds", "0.2"});
    if (c.headless) args.push_back("--headless");
    if (c.level) args.insert(args.end(), {"--log-level", c.level});
    std::string out, err;
    ASSERT_EQ(ChildProcess::Run(args, &out, &err, "", 60, c.headless ? kNoDisplay : window), 0) << c.name << err;
    EXPECT_EQ(err.find(info) != std::string::npos, c.consoleInfo) << c.name << ": " << err;
    EXPECT_EQ(err.find(warning) != std::string::npos, c.consoleWarning) << c.name << ": " << err;
    const fs::path file = data / "twinpix.log";
    // Stops here on a mismatch, because the block below reads the file.
    ASSERT_EQ(fs::exists(file), c.file) << c.name;
    if (c.file) {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_NE(text.str().find("[info] Twinpix"), std::string::npos) << c.name << ": " << text.str();
      EXPECT_NE(text.str().find(warning), std::string::npos) << c.name << ": " << text.str();
    }
  }
  std::string out, err;
  // An unknown level is refused as a command line error, and the message has to name both the
  // option and the value given.
  EXPECT_EQ(Run({"--headless", "--log-level", "loud"}, &out, &err), 2);
  EXPECT_NE(err.find("--log-level"), std::string::npos) << err;
  EXPECT_NE(err.find("loud"), std::string::npos) << err;
}

TEST_F(AppScriptTest, UnknownStartScreenIsRefused) {
  std::string out, err;
  EXPECT_EQ(Run({"--headless", "--start-screen", "Nowhere"}, &out, &err), 2);
  EXPECT_NE(err.find("Nowhere"), std::string::npos) << err;
}

}  // namespace

// The gallery picker (scripted answers, dropped files, desktop choosers run as programs), the
// e-mail pattern, the country list and the country look-up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fixtures/http_test_server.h"
#include "fixtures/remove_tree.h"
#include "platform/backend/world_time.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/gallery/desktop_chooser.h"
#include "platform/gallery/gallery_picker.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_client.h"
#include "platform/storage/settings.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "social/country_drop_down.h"
#include "social/email_validator.h"

namespace {

namespace fs = std::filesystem;

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = (fs::path(TWINPIX_BINARY_DIR) / "test-tmp" / "social-picker" / info->name()).string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Log::SetConsoleEnabled(false);
    Settings::ResetToDefaults();
    engine_ = std::make_unique<Engine>();
    Ui::Install();
    GalleryPicker::Reset();
  }
  void TearDown() override {
    GalleryPicker::Reset();
    GalleryPicker::EnableDesktopChooser(false);
    if (!oldPath_.empty()) setenv("PATH", oldPath_.c_str(), 1);
    Ui::Uninstall();
    engine_.reset();
    MainThreadQueue::Drain();
    InputQueue::Reset();
    Settings::ResetToDefaults();
    RemoveTreeWhenFree(dir_);
  }
  void Tick() { engine_->Tick(1.0 / 30); }
  // Ticks (with a little real time for workers) until done holds.
  bool TickUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  std::string WritePng(const std::string& name, int w, int h) {
    ImageData img;
    img.width = w;
    img.height = h;
    img.rgba.assign(static_cast<size_t>(w) * h * 4, 200);
    const auto png = EncodePng(img);
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return path;
  }
  // A stand-in chooser program on PATH: a shell script with this body.
  void FakeChooser(const std::string& name, const std::string& body) {
    const std::string bin = dir_ + "/bin";
    fs::create_directories(bin);
    std::ofstream(bin + "/" + name) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(bin + "/" + name, fs::perms::owner_all);
    if (oldPath_.empty()) oldPath_ = std::getenv("PATH");
    setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
  }

  std::string dir_, oldPath_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(PickerTest, ScriptedAnswersAndDroppedFilesAnswerPicksOnTheMainThread) {
  std::vector<std::string> got;
  auto record = [&](const std::string& p) { got.push_back(p); };

  // An answer given before the pick answers it on a later frame, never inside the call.
  GalleryPicker::AnswerNext("/pics/first.png");
  GalleryPicker::GetImageFromGallery(record, "Select a PNG image", "image/png");
  EXPECT_TRUE(got.empty());
  Tick();
  EXPECT_EQ(got, std::vector<std::string>{"/pics/first.png"});
  EXPECT_FALSE(GalleryPicker::pending());

  // Without a chooser the pick waits for a typed path, a drop or a script.
  GalleryPicker::GetImageFromGallery(record, "Select a PNG image", "image/png");
  Tick();
  EXPECT_TRUE(GalleryPicker::awaitingTypedPath());
  InputQueue::DropFile("/pics/dropped.png");
  Tick();
  EXPECT_EQ(got.back(), "/pics/dropped.png");
  EXPECT_FALSE(GalleryPicker::awaitingTypedPath());

  // A drop with no pick pending is nobody's answer; a new pick ends the pending one with none.
  InputQueue::DropFile("/pics/stray.png");
  Tick();
  GalleryPicker::GetImageFromGallery(record, "t", "image/png");
  GalleryPicker::GetImageFromGallery(record, "t", "image/png");
  EXPECT_EQ(got.back(), "");
  GalleryPicker::AnswerNext("/pics/typed.png");
  EXPECT_EQ(got.back(), "/pics/typed.png");
  EXPECT_EQ(got.size(), 4u);
}

TEST_F(PickerTest, DesktopChooserRunsAsAProgramAndOneThatNeverAnswersHoldsNothing) {
  GalleryPicker::EnableDesktopChooser(true);
  Settings::Override("gallery.chooser=zenity");
  // The title reaches the program as one argument, whatever it holds.
  FakeChooser("zenity", "for a in \"$@\"; do [ \"$a\" = \"--title=Select a PNG image\" ] && echo /pics/chosen.png; done; exit 0");
  std::string got = "none";
  GalleryPicker::GetImageFromGallery([&](const std::string& p) { got = p; }, "Select a PNG image", "image/png");
  ASSERT_TRUE(TickUntil([&] { return got != "none"; }));
  EXPECT_EQ(got, "/pics/chosen.png");

  // Cancelled in the dialog (exit 1): no path.
  FakeChooser("zenity", "exit 1");
  got = "none";
  GalleryPicker::GetImageFromGallery([&](const std::string& p) { got = p; }, "Select a PNG image", "image/png");
  ASSERT_TRUE(TickUntil([&] { return got != "none"; }));
  EXPECT_EQ(got, "");

  // A chooser that never answers: frames go on, and a drop still answers the pick.
  FakeChooser("zenity", "exec sleep 600");
  got = "none";
  GalleryPicker::GetImageFromGallery([&](const std::string& p) { got = p; }, "Select a PNG image", "image/png");
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(got, "none");
  InputQueue::DropFile("/pics/dropped.png");
  Tick();
  EXPECT_EQ(got, "/pics/dropped.png");

  // No chooser at all: the typed path is the last resort.
  Settings::Override("gallery.chooser=kdialog");
  setenv("PATH", (dir_ + "/empty").c_str(), 1);
  got = "none";
  GalleryPicker::GetImageFromGallery([&](const std::string& p) { got = p; }, "Select a PNG image", "image/png");
  ASSERT_TRUE(TickUntil([] { return GalleryPicker::awaitingTypedPath(); }));
  GalleryPicker::Answer("/pics/typed.png");
  EXPECT_EQ(got, "/pics/typed.png");
}

TEST_F(PickerTest, PicturesLoadScaledSoNoSideExceeds256) {
  struct Case {
    int w, h, wantW, wantH;
  };
  for (const Case& c : {Case{600, 300, 256, 128}, Case{100, 1000, 26, 256}, Case{200, 200, 200, 200},
                        Case{1, 5000, 1, 256}, Case{256, 256, 256, 256}}) {
    auto img = GalleryPicker::LoadImageAtPath(WritePng("p.png", c.w, c.h), 256);
    ASSERT_TRUE(img) << c.w << "x" << c.h;
    EXPECT_EQ(img->width, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(img->height, c.wantH) << c.w << "x" << c.h;
    EXPECT_EQ(img->rgba[0], 200);
  }
  auto square = GalleryPicker::LoadImageAtPath(WritePng("wide.png", 900, 300), 256, true);
  ASSERT_TRUE(square);
  EXPECT_EQ(square->width, 256);
  EXPECT_EQ(square->height, 256);
  std::ofstream(dir_ + "/not_a_picture.png") << "hello";
  EXPECT_FALSE(GalleryPicker::LoadImageAtPath(dir_ + "/not_a_picture.png"));
  EXPECT_FALSE(GalleryPicker::LoadImageAtPath(dir_ + "/missing.png"));

  EXPECT_EQ(desktop_chooser::PathFromFileUri("file:///home/a%20b/me.png"), "/home/a b/me.png");
  EXPECT_EQ(desktop_chooser::PathFromFileUri("file://localhost/x.png"), "/x.png");
  EXPECT_EQ(desktop_chooser::PathFromFileUri("file://otherhost/x.png"), "");
  EXPECT_EQ(desktop_chooser::PathFromFileUri("https://example.com/x.png"), "");
  EXPECT_EQ(desktop_chooser::PathFromFileUri("file:///a%00b"), "");
}

TEST(EmailPattern, MatchesWholeAddressesOnly) {
  struct Case {
    std::string email;
    bool valid;
  };
  const Case cases[] = {
      {"ann@example.com", true},      {"A.N-N_1%+x@Mail.Example.ORG", true}, {"a@b.cd", true},
      {"", false},                    {"   \t ", false},                     {"ann@example.c", false},
      {"ann@examplecom", false},      {"ann.example.com", false},            {"ann@@example.com", false},
      {" ann@example.com", false},    {"ann@example.com\n", false},          {"ann@exa mple.com", false},
      {"ann@example.c0m", false},     {"anné@example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(EmailValidator::IsValidEmail(c.email), c.valid) << c.email;
  // Long input runs in linear time, and nothing above the longest address a mail system takes
  // is accepted.
  const std::string local(250, 'a');
  EXPECT_TRUE(EmailValidator::IsValidEmail(std::string(240, 'a') + "@example.com"));
  EXPECT_FALSE(EmailValidator::IsValidEmail(local + "@example.com"));
  EXPECT_FALSE(EmailValidator::IsValidEmail(std::string(1000000, 'a') + "@example.com"));
}

TEST_F(PickerTest, CountryListSelectsOnlyExactEntries) {
  const auto& all = CountryDropDown::Countries();
  ASSERT_EQ(all.size(), 197u);
  EXPECT_EQ(all[0], "Select a Country");
  EXPECT_EQ(all[1], "Afghanistan");
  EXPECT_EQ(all[187], "United States");
  EXPECT_EQ(all[196], "Zimbabwe");
  EXPECT_EQ(all[122], "Myanmar, {Burma}");

  GameObject* canvas = Ui::CreateCanvas("Canvas");
  GameObject* go = GameObject::Create("InputCountry", canvas);
  auto* dropdown = go->AddComponent<Dropdown>();
  auto* list = go->AddComponent<CountryDropDown>();
  list->countryDropdown = dropdown;
  list->PopulateDropdown();
  Tick();
  EXPECT_EQ(list->GetCurrentCountry(), "Select a Country");
  LogCapture log;
  list->SelectCountry("United States");
  EXPECT_EQ(list->GetCurrentCountry(), "United States");
  EXPECT_TRUE(log.Has(LogLevel::Info, "Selected country is United States"));
  for (const char* other : {"united states", "USA", "", "Congo (Democratic Rep)"}) list->SelectCountry(other);
  list->SelectCountry("United States");  // already selected: no notification
  EXPECT_EQ(log.Count("Selected country is United States"), 1);
  EXPECT_EQ(list->GetCurrentCountry(), "United States");
  list->SelectCountry("Congo {Democratic Rep}");
  EXPECT_EQ(list->GetCurrentCountry(), "Congo {Democratic Rep}");
  dropdown->ClearOptions();
  EXPECT_EQ(list->GetCurrentCountry(), "United States");
}

TEST_F(PickerTest, CountryLookUpNeverFails) {
  world_time::InstallLocalService();
  auto ask = [&] {
    std::string got;
    EmailValidator::ValidateCountryAsync([&](const std::string& c) { got = c.empty() ? "(empty)" : c; });
    EXPECT_TRUE(TickUntil([&] { return !got.empty(); }));
    return got;
  };
  // The embedded backend answers when no service is configured.
  Settings::Override("geoip.country=Ivory Coast");
  EXPECT_EQ(ask(), "Ivory Coast");

  {
    HttpTestServer server;
    Settings::Override("geoip.base_url=" + server.BaseUrl());
    struct Case {
      int status;
      std::string body, want;
    };
    for (const Case& c : {Case{200, R"({"country":"Côte d'Ivoire","status":"success"})", "Côte d'Ivoire"},
                          Case{200, "", "United States"}, Case{200, "<html>", "United States"},
                          Case{200, "[1,2]", "United States"}, Case{200, R"({"status":"fail"})", "(empty)"},
                          Case{503, R"({"country":"France"})", "United States"}}) {
      server.SetHandler("/json/", [c](const HttpTestServer::Request&, HttpTestServer::Reply& r) {
        r.status = c.status;
        r.body = c.body;
      });
      LogCapture log;
      EXPECT_EQ(ask(), c.want) << c.body;
      int failed = 0;
      for (const auto& line : log.Lines()) failed += line.text.rfind("Request failed: ", 0) == 0 ? 1 : 0;
      EXPECT_EQ(failed, c.status == 200 && c.body != "<html>" ? 0 : 1) << c.body;
    }
  }
  // Nothing listens on that port any more.
  EXPECT_EQ(ask(), "United States");
  HttpClient::Instance().Shutdown();
}

}  // namespace

// The level image source: stored file first, then memory, then a download stored on the device.
#include "content/image_downloader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <tuple>

#include "content/content_fixture.h"
#include "content/picture_store_worker.h"
#include "platform/core/pending_work.h"
#include "fixtures/bad_pictures.h"

namespace content_test {
namespace {

using ImageDownloaderTest = ContentTest;

// Keeps the lines in the order they were logged, which Has and Count do not show; the download
// test compares positions in this list.
std::vector<std::string> Texts(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& l : log.Lines()) out.push_back(l.text);
  return out;
}

// The pictures lie under the data folder before they are asked for, and the test runs no frame
// after GetImage, so an answer can only have come from inside the call. Each case has its own
// level, 12 and then 13, so the second cannot be answered with the first one's picture.
TEST_F(ImageDownloaderTest, StoredFileAnswersBeforeGetImageReturns) {
  struct Case {
    const char* name;
    std::string bytes;
    int width, height;
  };
  // The loader decodes by content.
  const std::vector<Case> cases = {
      {"png bytes in a .jpg", Png(40, 30), 40, 30},
      {"jpeg bytes", Jpeg(24, 16), 24, 16},
  };
  ImageDownloader* source = MakeSource();
  int level = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Stored("Anime", "Original", level), c.bytes);
    log.Clear();
    Answer a;
    source->GetImage("Anime", std::to_string(level), "Original", a.Success(), a.Failure());
    ASSERT_EQ(a.successes, 1);  // before any frame ran
    EXPECT_EQ(a.failures, 0);
    EXPECT_TRUE(log.Has(LogLevel::Info, "Returned from local storage"));
    ASSERT_TRUE(a.sprite && a.sprite->texture);
    EXPECT_EQ(a.sprite->texture->width(), c.width);
    EXPECT_EQ(a.sprite->texture->height(), c.height);
    EXPECT_EQ(a.sprite->rect.width, c.width);
    EXPECT_EQ(a.sprite->rect.height, c.height);
    EXPECT_FLOAT_EQ(a.sprite->pivot.x, 0.5f);
    EXPECT_FLOAT_EQ(a.sprite->pivot.y, 0.5f);
    ++level;
  }
  // Nothing was served for these levels, so a request would also have ended in a failure; zero
  // requests shows that the network was not even tried.
  EXPECT_EQ(server.TotalRequests(), 0);
  EXPECT_EQ(source->cachedSprites.Count(), 0u);  // only downloads are cached

  // No callbacks given: nothing to answer, nothing breaks.
  source->GetImage("Anime", "12", "Original", nullptr, nullptr);
}

// A stored file that holds no acceptable picture is not a picture the player can play: it is
// logged, removed and downloaded again, instead of answering a blank picture on every start.
TEST_F(ImageDownloaderTest, StoredPictureThatDoesNotDecodeIsRemovedAndDownloadedAgain) {
  using bad_pictures::AsString;
  // The lowered limit separates the two pictures by their pixel count: the stored 101x100 has
  // 10100 pixels and is refused, while the served 30x20 has 600 and is accepted as its
  // replacement.
  Settings::Set("content.max_picture_pixels", "10000");
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;  // part of the logged line
  };
  const std::vector<Case> cases = {
      {"not a picture", "garbage", "unknown image format"},
      {"damaged jpeg", AsString(bad_pictures::HalfJpegWithEnd()), "JPEG decode failed"},
      {"larger than content.max_picture_pixels", Png(101, 100), "larger than 10000 pixels"},
      {"empty", "", "empty"},
  };
  ImageDownloader* source = MakeSource();
  int level = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Stored("Anime", "Copy", level);
    WriteFile(file, c.bytes);
    Serve("Anime", "Copy", level, Jpeg(30, 20));
    log.Clear();
    Answer a;
    source->GetImage("Anime", std::to_string(level), "Copy", a.Success(), a.Failure());
    EXPECT_EQ(a.calls(), 0);  // not the stored file: a download answers later
    EXPECT_EQ(log.Count("Stored picture does not decode, removed: " + file.string()), 1);
    // The reason is logged as well as the removal, so a maintainer can tell a foreign file from a
    // damaged or oversized picture.
    EXPECT_EQ(log.Count(c.reason), 1) << c.reason;
    EXPECT_FALSE(log.Has(LogLevel::Info, "Returned from local storage"));
    ASSERT_TRUE(PumpUntil([&] { return a.calls() > 0; }));
    ASSERT_EQ(a.successes, 1) << a.message;
    EXPECT_EQ(a.sprite->texture->width(), 30);
    EXPECT_EQ(server.RequestCount(ServerPath("Anime", "Copy", level)), 1);
    // The new download replaced it; the next request answers from the device.
    const std::string stored = ReadFile(file);
    EXPECT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()).width, 30);
    ++level;
  }

  // Asked for the stored file alone, the branch fails and still removes it.
  const fs::path file = Stored("Lifestyle", "Original", 3);
  WriteFile(file, "garbage");
  Answer direct;
  // GetImage turns an undecodable stored file into a download, but this call has no address to
  // fall back on. The same garbage therefore gives a failure before the call returns, and the file
  // is removed all the same.
  source->LoadSpriteFromFile(file.string(), direct.Success(), direct.Failure());
  EXPECT_EQ(direct.failures, 1);
  EXPECT_EQ(direct.message, "Error loading image from file");
  EXPECT_FALSE(fs::exists(file));
}

// A download killed mid-write leaves its hidden temporary file beside the pictures; the next
// start removes those whose writer is gone, and nothing else.
TEST_F(ImageDownloaderTest, StartRemovesTemporaryFilesOfKilledWritesOnly) {
  const std::string gone = "999999999";  // above any process id the kernel hands out
  const std::string alive = std::to_string(::getpid());
  const fs::path anime = data() / "Anime" / "Original", lifestyle = data() / "Lifestyle" / "Copy";
  // The names to be removed have the form .<picture>.tmp-<process id>-<number> and lie in a type
  // folder, two levels below the data folder. All three carry the id of a process that does not
  // exist.
  const std::vector<fs::path> leftovers = {anime / (".12.jpg.tmp-" + gone + "-0"),
                                           anime / (".13.jpg.tmp-" + gone + "-17"),
                                           lifestyle / (".4.jpg.tmp-" + gone + "-2")};
  // Each name here misses one condition for removal: a finished picture, a writer that is still
  // alive (this process), a hidden file of another form, a name without the last number, and a
  // process id of 99999999999, which is beyond 32 bits. The last two lie in the wrong place, the
  // data folder itself and a category folder.
  const std::vector<fs::path> kept = {anime / "12.jpg", anime / (".14.jpg.tmp-" + alive + "-0"), anime / ".hidden",
                                      anime / (".15.jpg.tmp-" + gone), anime / ".16.jpg.tmp-99999999999-0",
                                      data() / ("prefs.tmp-" + gone + "-1"),
                                      data() / "Anime" / (".1.jpg.tmp-" + gone + "-0")};
  for (const auto& f : leftovers) WriteFile(f, "half a picture");
  for (const auto& f : kept) WriteFile(f, Png(4, 4));
  // The clean-up happens while the component starts, in the frame that MakeSource runs, so the
  // files above must be on disk before this call.
  MakeSource();
  for (const auto& f : leftovers) EXPECT_FALSE(fs::exists(f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_TRUE(log.Has(LogLevel::Info, "Removed 3 unfinished picture files"));
}

// A relative data folder becomes absolute, so the default content address is a path, not a host.
TEST_F(ImageDownloaderTest, RelativeDataFolderStillServesTheDefaultContentFolder) {
  // The working folder belongs to the whole process, so it is changed just for the SetDataFolder
  // call and put back at once. That also makes the comparison below meaningful: a path resolved
  // later would start from the wrong folder.
  const fs::path cwd = fs::current_path();
  fs::current_path(root());
  Paths::SetDataFolder("data/");
  fs::current_path(cwd);  // later changes of folder do not move it
  // Path comparison goes element by element and a trailing slash counts as an empty last element,
  // so this also requires that the slash of "data/" has been dropped.
  EXPECT_EQ(fs::path(Paths::DataFolder()), data());
  Settings::Set("content.base_url", "");
  WriteFile(data() / "content" / "Anime" / "Copy" / "8.jpg", Jpeg(12, 10));
  ImageDownloader* source = MakeSource();
  EXPECT_TRUE(source->prefixUrl.starts_with("file:///")) << source->prefixUrl;
  Answer a;
  source->GetImage("Anime", "8", "Copy", a.Success(), a.Failure());
  ASSERT_TRUE(PumpUntil([&] { return a.calls() > 0; }));
  EXPECT_EQ(a.successes, 1) << a.message;
  // Even a picture from the local content folder goes through the download path and is copied:
  // data/content/Anime/Copy/8.jpg is the source and data/Anime/Copy/8.jpg the stored result.
  EXPECT_TRUE(fs::exists(Stored("Anime", "Copy", 8)));
}

// A file that cannot be read is treated differently from one that does not decode. Its content is
// unknown, so it may be a good picture: it is neither removed nor replaced by a download, and the
// request fails before GetImage returns.
TEST_F(ImageDownloaderTest, UnreadableStoredFileFailsAndStays) {
  if (RunningAsRoot()) GTEST_SKIP() << "root reads any file";
  ImageDownloader* source = MakeSource();
  const fs::path file = Stored("Lifestyle", "Copy", 7);
  WriteFile(file, Png(8, 8));
  ::chmod(file.c_str(), 0);
  Answer a;
  source->GetImage("Lifestyle", "7", "Copy", a.Success(), a.Failure());
  ASSERT_EQ(a.failures, 1);
  EXPECT_EQ(a.successes, 0);
  EXPECT_EQ(a.message, "Error loading image from file");
  EXPECT_EQ(log.Count("Error loading image from file: "), 1);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(ImageDownloaderTest, DownloadIsStoredCachedAndAnswersFromCacheWhenTheFileGoes) {
  const std::string jpeg = Jpeg(64, 48, 3);
  Serve("Anime", "Original", 12, jpeg);
  ImageDownloader* source = MakeSource();
  const fs::path file = Stored("Anime", "Original", 12);

  Answer first;
  source->GetImage("Anime", "12", "Original", first.Success(), first.Failure());
  EXPECT_EQ(first.calls(), 0);  // a download answers later
  ASSERT_TRUE(PumpUntil([&] { return first.calls() > 0; }));
  ASSERT_EQ(first.successes, 1);
  EXPECT_EQ(first.failures, 0);
  ASSERT_TRUE(first.sprite);
  EXPECT_EQ(first.sprite->texture->width(), 64);
  EXPECT_EQ(first.sprite->texture->height(), 48);

  // "Image saved at", then "Downloaded and saved", each once.
  const auto texts = Texts(log);
  auto saved = std::find(texts.begin(), texts.end(), "Image saved at: " + file.string());
  auto done = std::find(texts.begin(), texts.end(), "Downloaded and saved");
  ASSERT_NE(saved, texts.end());
  ASSERT_NE(done, texts.end());
  EXPECT_LT(saved, done);
  EXPECT_EQ(log.Count("Downloaded and saved"), 1);

  // Stored as it was served, the picture shown.
  const std::string stored = ReadFile(file);
  EXPECT_EQ(stored, jpeg);
  EXPECT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()).rgba,
            first.sprite->texture->image().rgba);
  EXPECT_TRUE(HiddenFiles(file.parent_path()).empty());
  EXPECT_TRUE(source->cachedSprites.Contains(server.BaseUrl() + "//Anime/Original/12.jpg"));

  // The stored file is asked first.
  log.Clear();
  Answer second;
  source->GetImage("Anime", "12", "Original", second.Success(), second.Failure());
  EXPECT_EQ(second.successes, 1);
  EXPECT_TRUE(log.Has(LogLevel::Info, "Returned from local storage"));

  // Gone from the device: memory answers, at once, with the same picture.
  fs::remove(file);
  log.Clear();
  Answer third;
  source->GetImage("Anime", "12", "Original", third.Success(), third.Failure());
  ASSERT_EQ(third.successes, 1);
  EXPECT_EQ(third.sprite, first.sprite);
  EXPECT_TRUE(log.Has(LogLevel::Info, "Returned from cache"));
  EXPECT_EQ(server.RequestCount("/Anime/Original/12.jpg"), 1);

  // After a restart the memory is empty: the same request downloads again.
  Destroy(source->gameObject());
  Frame();
  ImageDownloader* restarted = MakeSource();
  EXPECT_EQ(ImageDownloader::GetInstance(), restarted);
  Answer fourth;
  restarted->GetImage("Anime", "12", "Original", fourth.Success(), fourth.Failure());
  ASSERT_TRUE(PumpUntil([&] { return fourth.calls() > 0; }));
  EXPECT_EQ(fourth.successes, 1);
  EXPECT_EQ(server.RequestCount("/Anime/Original/12.jpg"), 2);
  EXPECT_TRUE(fs::exists(file));
}

// Installs before pictures were kept as served stored each one as PNG under its .jpg name; such a
// file still answers from the device, with the pixels that were served, and is left as it is.
TEST_F(ImageDownloaderTest, PictureStoredAsPngByAnEarlierInstallStillLoads) {
  const std::string jpeg = Jpeg(64, 48, 5);
  PictureStoreWorker::Job old;
  old.body = jpeg;
  old.directoryPath = (data() / "Lifestyle" / "Copy").string();
  old.filePath = Stored("Lifestyle", "Copy", 77).string();
  old.storeOriginalBytes = false;
  old.keepImage = false;
  ASSERT_EQ(PictureStoreWorker::Store(old).outcome, PictureStoreWorker::Outcome::Stored);
  const std::string png = ReadFile(old.filePath);
  ASSERT_EQ(DetectImageFormat(reinterpret_cast<const uint8_t*>(png.data()), png.size()), ImageFormat::Png);

  ImageDownloader* source = MakeSource();
  ASSERT_TRUE(source->storeOriginalBytes);  // the default
  Answer a;
  source->GetImage("Lifestyle", "77", "Copy", a.Success(), a.Failure());
  ASSERT_EQ(a.successes, 1) << a.message;
  EXPECT_EQ(a.sprite->texture->image().rgba, DecodeImage(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()).rgba);
  EXPECT_EQ(ReadFile(old.filePath), png);
  EXPECT_EQ(server.TotalRequests(), 0);
}

// The test folders' names hold spaces, which a URL writes as %20.
std::string Encoded(std::string path) {
  // The search goes on from the replaced position, and since %20 holds no space it cannot match
  // its own output: "a b c" becomes "a%20b%20c". Other special characters are left as they are.
  for (size_t at = path.find(' '); at != std::string::npos; at = path.find(' ', at)) path.replace(at, 1, "%20");
  return path;
}

TEST_F(ImageDownloaderTest, BaseAddressFormsAndStoredContent) {
  struct Case {
    const char* name;
    std::string base;  // "" = the setting left empty: the data folder's content folder
    bool storeOriginal;
  };
  const fs::path contentDir = root() / "served";
  const std::vector<Case> cases = {
      {"http", server.BaseUrl() + "/", false},
      {"http, original bytes", server.BaseUrl() + "/", true},
      {"file", "file://" + Encoded(contentDir.string()) + "/", false},
      {"default content folder", "", true},
  };
  const std::string jpeg = Jpeg(32, 24, 1);
  int level = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("Lifestyle", "Copy", level, jpeg);
    WriteFile(contentDir / "Lifestyle" / "Copy" / (std::to_string(level) + ".jpg"), jpeg);
    WriteFile(data() / "content" / "Lifestyle" / "Copy" / (std::to_string(level) + ".jpg"), jpeg);
    Settings::Set("content.base_url", c.base);
    Settings::Set("content.store_original_bytes", c.storeOriginal ? "true" : "false");
    GameObject* go = MakeObject(false);
    ImageDownloader* source = go->GetComponent<ImageDownloader>();
    if (c.base.empty()) {
      EXPECT_EQ(source->prefixUrl, ImageDownloader::DefaultPrefixUrl());
    }

    Answer a;
    source->GetImage("Lifestyle", std::to_string(level), "Copy", a.Success(), a.Failure());
    ASSERT_TRUE(PumpUntil([&] { return a.calls() > 0; }));
    ASSERT_EQ(a.successes, 1) << a.message;
    const std::string stored = ReadFile(Stored("Lifestyle", "Copy", level));
    if (c.storeOriginal) {
      EXPECT_EQ(stored, jpeg);
    } else {
      // Decoded and stored again as PNG, the same pixels as served.
      EXPECT_EQ(DetectImageFormat(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()), ImageFormat::Png);
      EXPECT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()).rgba,
                DecodeImage(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()).rgba);
    }
    // Either way the stored file loads.
    Answer again;
    source->GetImage("Lifestyle", std::to_string(level), "Copy", again.Success(), again.Failure());
    ASSERT_EQ(again.successes, 1);
    EXPECT_EQ(again.sprite->texture->width(), 32);
    Destroy(go);
    Frame();
    ++level;
  }
  EXPECT_EQ(server.RequestCount("/Lifestyle/Copy/3.jpg"), 1);
  EXPECT_EQ(server.RequestCount("/Lifestyle/Copy/4.jpg"), 1);
  EXPECT_EQ(server.TotalRequests(), 2);
}

TEST_F(ImageDownloaderTest, ABusyServerIsAskedAgainAfterItsRetryAfterAFewTimes) {
  const std::string jpeg = Jpeg(64, 48, 3);
  // Busy twice, then the picture; and one that stays busy.
  const std::string path = ServerPath("Anime", "Original", 12), busy = ServerPath("Anime", "Original", 13);
  auto asked = std::make_shared<int>(0);
  server.SetHandler(path, [asked, jpeg](const HttpTestServer::Request&, HttpTestServer::Reply& r) {
    if (++*asked <= 2) {
      r.status = 429;
      r.body = R"({"kind":"rate_limited"})";
      r.headers = {{"Retry-After", "0"}};
    } else {
      r.body = jpeg;
      r.contentType = "image/jpeg";
    }
  });
  server.SetHandler(busy, [](const HttpTestServer::Request&, HttpTestServer::Reply& r) {
    r.status = 429;
    r.headers = {{"Retry-After", "0"}};
  });
  ImageDownloader* source = MakeSource();
  Answer a, b;
  source->GetImage("Anime", "12", "Original", a.Success(), a.Failure());
  source->GetImage("Anime", "13", "Original", b.Success(), b.Failure());
  ASSERT_TRUE(PumpUntil([&] { return a.calls() > 0 && b.calls() > 0; }));
  EXPECT_EQ(a.successes, 1);
  EXPECT_EQ(server.RequestCount(path), 3);
  EXPECT_TRUE(fs::exists(Stored("Anime", "Original", 12)));
  EXPECT_EQ(b.failures, 1);
  EXPECT_EQ(server.RequestCount(busy), 5);  // the first ask and four more, then it gives up
  EXPECT_FALSE(fs::exists(Stored("Anime", "Original", 13)));
  EXPECT_EQ(client.Active(), 0);
}

TEST_F(ImageDownloaderTest, DownloadFailuresAnswerWithTheErrorAndStoreNothing) {
  using bad_pictures::AsString;
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> arrange;
    std::string message;  // exact, when known
  };
  // An arrange function runs when the loop calls it, on a path with a level of its own, so the
  // failures do not mix. The pixel limit is the default here: 16777216 is 4096x4096, and the
  // claimed 16384x16384 is 16 times that.
  const std::vector<Case> cases = {
      {"error status", [&](const std::string& p) { server.SetStatus(p, 503); }, "HTTP/1.1 503 Service Unavailable"},
      {"body cut short",
       [&](const std::string& p) {
         server.SetFile(p, Jpeg(64, 48));
         server.SetTruncated(p);
       },
       ""},
      {"not a picture", [&](const std::string& p) { server.SetFile(p, std::string(5000, 'x')); }, ""},
      {"missing file", [&](const std::string& p) { server.RemoveFile(p); }, "HTTP/1.1 404 Not Found"},
      {"damaged jpeg", [&](const std::string& p) { server.SetFile(p, AsString(bad_pictures::HalfJpegWithEnd())); },
       ""},
      {"png claiming 16384x16384",
       [&](const std::string& p) { server.SetFile(p, AsString(bad_pictures::PngClaiming(16384, 16384))); },
       "PNG decode failed: picture of 16384x16384 pixels is larger than 16777216 pixels"},
      {"progressive jpeg claiming 60000x60000",
       [&](const std::string& p) { server.SetFile(p, AsString(bad_pictures::JpegClaiming(60000, 60000, true))); },
       "JPEG decode failed: picture of 60000x60000 pixels is larger than 16777216 pixels"},
      {"larger than content.max_picture_bytes", [&](const std::string& p) { server.SetFile(p, AsString(EncodePng(bad_pictures::Plain(400, 400)))); },
       "Answer larger than 262144 bytes"},
      {"gzip body expanding past content.max_picture_bytes",
       [&](const std::string& p) {
         HttpTestServer::Behaviour bomb;
         // The body expands to 1 GiB of zeros, 4096 times the limit of 262144 bytes set below. The
         // expected message is that of a plain oversized body, so the limit holds for the expanded
         // size too.
         bomb.gzipZeros = 1LL << 30;
         server.SetBehaviour(p, bomb);
       },
       "Answer larger than 262144 bytes"},
  };
  Settings::Set("content.max_picture_bytes", "262144");
  ImageDownloader* source = MakeSource();
  int level = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ServerPath("Anime", "Copy", level);
    c.arrange(path);
    log.Clear();
    for (int attempt = 1; attempt <= 2; ++attempt) {  // not retried, but asked again it downloads again
      Answer a;
      source->GetImage("Anime", std::to_string(level), "Copy", a.Success(), a.Failure());
      ASSERT_TRUE(PumpUntil([&] { return a.calls() > 0; }));
      // One more frame after the answer gives a wrong second callback the chance to arrive; the
      // exact counts below would then fail.
      Frame();
      EXPECT_EQ(a.successes, 0);
      ASSERT_EQ(a.failures, 1);
      EXPECT_FALSE(a.message.empty());
      // An empty expected message means that the wording is not fixed for that failure. It must
      // still be non-empty, and the log must hold the same text.
      if (!c.message.empty()) {
        EXPECT_EQ(a.message, c.message);
      }
      EXPECT_TRUE(log.Has(LogLevel::Error, "Error downloading image: " + a.message));
      EXPECT_EQ(server.RequestCount(path), attempt);
    }
    // A failure must leave no trace that a later ask could take for a picture: no stored file, no
    // temporary file and no cache entry. This is why the second attempt reaches the server again.
    EXPECT_FALSE(fs::exists(Stored("Anime", "Copy", level)));
    EXPECT_TRUE(HiddenFiles(data() / "Anime" / "Copy").empty());
    EXPECT_EQ(source->cachedSprites.Count(), 0u);
    EXPECT_EQ(log.Count("Downloaded and saved"), 0);
    ++level;
  }
  EXPECT_EQ(client.Active(), 0);  // every request released
}

// The download itself succeeds in each case and the obstacle is met while saving. A picture that
// cannot be stored counts as a failed request: it is not delivered, not cached and not logged as
// saved.
TEST_F(ImageDownloaderTest, UnwritableFolderGivesTheSaveFailureAndLeavesNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool needsNonRoot;
  };
  const std::vector<Case> cases = {
      {"a file where the category folder goes", [&] { WriteFile(data() / "Anime", "x"); }, false},
      {"a folder where the picture goes", [&] { fs::create_directories(Stored("Anime", "Original", 5)); }, false},
      {"read-only folder",
       [&] {
         fs::create_directories(data() / "Anime" / "Original");
         ::chmod((data() / "Anime" / "Original").c_str(), 0555);
       },
       true},
  };
  Serve("Anime", "Original", 5, Jpeg(16, 16));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && RunningAsRoot()) continue;  // root writes anywhere
    std::error_code ec;
    // The obstacle of the previous case is cleared first, since a plain file named Anime would
    // stop the next case from creating its folders. All cases can share level 5 because none of
    // them leaves a stored picture.
    fs::remove_all(data() / "Anime", ec);
    c.arrange();
    GameObject* go = MakeObject(false);
    ImageDownloader* source = go->GetComponent<ImageDownloader>();
    log.Clear();
    Answer a;
    source->GetImage("Anime", "5", "Original", a.Success(), a.Failure());
    ASSERT_TRUE(PumpUntil([&] { return a.calls() > 0; }));
    Frame();
    EXPECT_EQ(a.successes, 0);
    ASSERT_EQ(a.failures, 1);
    EXPECT_EQ(a.message, "Error saving image to file");
    EXPECT_EQ(log.Count("Error saving image to file: "), 1);
    EXPECT_EQ(log.Count("Image saved at"), 0);
    EXPECT_EQ(source->cachedSprites.Count(), 0u);
    // In the second case a folder stands at the picture's path, so fs::exists would be true there;
    // the check has to ask for a file.
    EXPECT_FALSE(Paths::FileExists(Stored("Anime", "Original", 5).string()));
    EXPECT_TRUE(HiddenFiles(data() / "Anime" / "Original").empty());
    ::chmod((data() / "Anime" / "Original").c_str(), 0755);
    Destroy(go);
    Frame();
  }
}

TEST_F(ImageDownloaderTest, TwoRequestsInFlightForOnePictureBothDownloadAndAnswer) {
  const std::string path = ServerPath("Lifestyle", "Original", 9);
  Serve("Lifestyle", "Original", 9, Jpeg(20, 10));
  // Holding the answers guarantees that both requests are under way before either picture is
  // stored. Otherwise the second ask could be answered from the device or from memory, and the
  // test would not show what it is meant to.
  server.Hold(path);
  ImageDownloader* source = MakeSource();
  Answer a, b;
  source->GetImage("Lifestyle", "9", "Original", a.Success(), a.Failure());
  source->GetImage("Lifestyle", "9", "Original", b.Success(), b.Failure());
  // No frame has run since the two asks, so this also shows that the transfers start without one.
  ASSERT_TRUE(server.WaitForRequests(path, 2));
  server.Release(path);
  ASSERT_TRUE(PumpUntil([&] { return a.calls() > 0 && b.calls() > 0; }));
  EXPECT_EQ(a.successes, 1);
  EXPECT_EQ(b.successes, 1);
  EXPECT_EQ(a.failures + b.failures, 0);
  EXPECT_NE(a.sprite, b.sprite);  // each its own answer
  EXPECT_EQ(log.Count("Downloaded and saved"), 2);
  EXPECT_EQ(server.RequestCount(path), 2);
  EXPECT_TRUE(fs::exists(Stored("Lifestyle", "Original", 9)));
  EXPECT_TRUE(HiddenFiles(data() / "Lifestyle" / "Original").empty());
  // Both downloads have the same address and therefore share one cache key, although they
  // delivered two separate pictures.
  EXPECT_EQ(source->cachedSprites.Count(), 1u);
}

// A body goes to the picture pool as it arrives and the next download starts at once: no frame
// paces them; only the answers wait for one.
TEST_F(ImageDownloaderTest, DownloadsAreStoredWithoutWaitingForAFrame) {
  client.Configure({1, 10, 60});
  Serve("Anime", "Original", 30, Jpeg(64, 48));
  Serve("Anime", "Original", 31, Jpeg(64, 48));
  ImageDownloader* source = MakeSource();
  Answer a, b;
  source->GetImage("Anime", "30", "Original", a.Success(), a.Failure());
  source->GetImage("Anime", "31", "Original", b.Success(), b.Failure());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(fs::exists(Stored("Anime", "Original", 30)) && fs::exists(Stored("Anime", "Original", 31))) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(PendingWork::WaitIdle(10));  // the pool's answers are posted
  EXPECT_TRUE(fs::exists(Stored("Anime", "Original", 31)));
  EXPECT_EQ(a.calls() + b.calls(), 0);
  Frame();
  EXPECT_EQ(a.successes, 1);
  EXPECT_EQ(b.successes, 1);
  EXPECT_EQ(client.PeakActive(), 1);
}

// A stored file is decoded once and its picture reused while the file stays the same; the file is
// still looked at first on every ask. Several stored files asked together answer in order, before
// the call returns; a damaged one among them is removed and downloaded.
TEST_F(ImageDownloaderTest, StoredPicturesDecodeOnceWhileTheFileIsUnchanged) {
  ImageDownloader* source = MakeSource();
  Serve("Anime", "Copy", 7, Jpeg(20, 10));
  Answer shown;
  source->GetImage("Anime", "7", "Copy", shown.Success(), shown.Failure());
  ASSERT_TRUE(PumpUntil([&] { return shown.calls() > 0; }));
  ASSERT_EQ(shown.successes, 1);

  // The downloaded picture is the one the stored file answers with: no decode.
  log.Clear();
  Answer again;
  source->GetImage("Anime", "7", "Copy", again.Success(), again.Failure());
  ASSERT_EQ(again.successes, 1);
  // The same pointer as the download delivered shows that nothing was decoded again. The log line
  // still names local storage, because the file was looked at and found unchanged.
  EXPECT_EQ(again.sprite, shown.sprite);
  EXPECT_TRUE(log.Has(LogLevel::Info, "Returned from local storage"));

  // Replaced on the device: the new file is decoded.
  WriteFile(Stored("Anime", "Copy", 7), Png(30, 20, 1));
  // The two writes can follow each other so closely that the file system gives them the same time.
  // Moving the time five seconds ahead makes the change certain to be seen.
  fs::last_write_time(Stored("Anime", "Copy", 7), fs::file_time_type::clock::now() + std::chrono::seconds(5));
  Answer replaced;
  source->GetImage("Anime", "7", "Copy", replaced.Success(), replaced.Failure());
  ASSERT_EQ(replaced.successes, 1);
  EXPECT_NE(replaced.sprite, shown.sprite);
  EXPECT_EQ(replaced.sprite->texture->width(), 30);

  // Asked together: stored ones decoded side by side, answered in order before the call returns.
  for (int level = 1; level <= 5; ++level) WriteFile(Stored("Lifestyle", "Original", level), Png(8 + level, 6, level));
  WriteFile(Stored("Lifestyle", "Original", 3), "garbage");
  Serve("Lifestyle", "Original", 3, Jpeg(40, 30));
  // Records the sequence of answers: a success adds the level and a failure adds its negative, so
  // -6 means that ask 6 failed. The pictures are kept by level, which is why seven places are
  // needed for levels up to 6.
  std::vector<int> order;
  std::vector<SpritePtr> got(7);
  std::vector<ImageDownloader::Ask> asks;
  // The level is captured by value because the loop variable is gone when the callbacks run; the
  // two lists are captured by reference and live until the test ends.
  for (int level = 1; level <= 5; ++level)
    asks.push_back({"Lifestyle", std::to_string(level), "Original",
                    [&, level](SpritePtr p) {
                      order.push_back(level);
                      got[level] = std::move(p);
                    },
                    [&, level](const std::string&) { order.push_back(-level); }});
  // A category of ".." is refused, yet its failure must wait its turn behind the pictures asked
  // for before it.
  asks.push_back({"..", "6", "Original", nullptr, [&](const std::string&) { order.push_back(-6); }});
  source->GetImages(std::move(asks));
  // Level 3 is missing because its damaged file has just been removed and its download has not
  // answered yet; it does not hold up the asks behind it.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 5, -6}));
  for (int level : {1, 2, 4, 5}) {
    ASSERT_TRUE(got[level]);
    EXPECT_EQ(got[level]->texture->width(), 8 + level);
    // The widths run from 9 to 13 and the seeds differ, so this exact comparison, possible because
    // PNG loses nothing, also shows that pictures decoded side by side were not swapped.
    EXPECT_EQ(got[level]->texture->image().rgba, Picture(8 + level, 6, level).rgba);
  }
  EXPECT_FALSE(fs::exists(Stored("Lifestyle", "Original", 3)));  // removed; its download answers later
  EXPECT_EQ(log.Count("Stored picture does not decode, removed: "), 1);
  // Five answers came inside the call, so the sixth entry is the download of level 3; a positive 3
  // at the end means that it succeeded.
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 6; }));
  EXPECT_EQ(order.back(), 3);
  EXPECT_EQ(got[3]->texture->width(), 40);

  // Asked again, all of them are the pictures kept from before.
  Answer kept;
  source->GetImage("Lifestyle", "2", "Original", kept.Success(), kept.Failure());
  EXPECT_EQ(kept.sprite, got[2]);
}

TEST_F(ImageDownloaderTest, EmptyUrlAndUnsafeAddressesFailWithoutTouchingDisk) {
  ImageDownloader* source = MakeSource();
  Answer empty;
  // Started directly, because GetImage builds an address itself and would not pass an empty one.
  // The failure is there as soon as StartCoroutine returns, and unlike a failed download it logs
  // no error.
  source->StartCoroutine(source->DownloadAndSaveImage("", data().string(), (data() / "x.jpg").string(),
                                                      empty.Success(), empty.Failure()));
  EXPECT_EQ(empty.failures, 1);
  EXPECT_EQ(empty.message, "Null URL");
  EXPECT_EQ(log.Count("Error"), 0);

  // The parts become folder and file names, so a part that is empty or leaves its folder must be
  // refused. For example, level "../../1" would turn Anime/Original/../../1.jpg into 1.jpg in the
  // data folder itself.
  for (auto [category, level, type] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"..", "1", "Original"}, {"Anime", "../../1", "Original"}, {"Anime", "1", "a/b"}, {"", "1", "Copy"}}) {
    Answer a;
    source->GetImage(category, level, type, a.Success(), a.Failure());
    EXPECT_EQ(a.failures, 1) << category << " " << level << " " << type;
    EXPECT_EQ(a.successes, 0);
  }
  // A frame runs before the final checks so that a download put off until later would show up in
  // the counts.
  Frame();
  EXPECT_EQ(server.TotalRequests(), 0);
  EXPECT_EQ(source->Downloading(), 0);
}

}  // namespace
}  // namespace content_test

// The prefetch walk: where it starts, what it asks for, when it stops, what it remembers.
#include "content/batch_image_downloader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content/content_fixture.h"
#include "platform/core/pending_work.h"
#include "platform/storage/settings.h"
#include "state/pref_keys.h"

namespace content_test {
namespace {

using BatchImageDownloaderTest = ContentTest;

constexpr const char* kOrder[4][2] = {
    {"Lifestyle", "Original"}, {"Lifestyle", "Copy"}, {"Anime", "Original"}, {"Anime", "Copy"}};

TEST_F(BatchImageDownloaderTest, FirstRunAsksForEveryPictureOfLevelsOneToTheLastInOrder) {
  client.Configure({1, 10, 60});  // one transfer at a time: the server sees the walk's order
  HttpTestServer::Behaviour held;
  held.hold = true;
  server.SetDefaultBehaviour(held);
  GameObject* go = MakeObject(true);
  auto* walk = go->GetComponent<BatchImageDownloader>();
  auto* source = go->GetComponent<ImageDownloader>();
  EXPECT_EQ(walk->Progress, 1);  // "progressI" absent

  for (int i = 0; i < 20; ++i) Frame();  // ~0.33 s: not yet
  EXPECT_EQ(source->Downloading(), 0);
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(source->Downloading(), 249 * 4);  // every request issued at once
  EXPECT_EQ(walk->Requested(), 249 * 4);

  // Nothing is served: every download fails, counts nothing and leaves "progressI" alone. The
  // first ten levels go one by one, in order; then the rest at the usual pace.
  server.ReleaseAll();
  constexpr int kInOrder = 40;
  ASSERT_TRUE(PumpUntil([&] { return server.TotalRequests() >= kInOrder; }));
  client.Configure({6, 10, 60});
  ASSERT_TRUE(PumpUntil([&] { return source->Downloading() == 0; }, 30000));

  std::vector<std::string> expected;
  for (int level = 1; level < 250; ++level)
    for (const auto& [category, type] : kOrder) expected.push_back(ServerPath(category, type, level));
  std::vector<std::string> seen;
  for (const auto& r : server.Requests()) seen.push_back(r.path);
  ASSERT_EQ(seen.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + kInOrder, seen.begin()));
  std::sort(expected.begin(), expected.end());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, expected);  // each picture of levels 1..249 once
  EXPECT_EQ(log.Count("Error downloading image: HTTP/1.1 404 Not Found"), 249 * 4);
  EXPECT_EQ(walk->currentBatchSize, 0);
  EXPECT_FALSE(PlayerPrefs::HasKey(PrefKeys::progressI));
  EXPECT_EQ(log.Count("Completed"), 0);

  // One walk per run.
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_EQ(server.TotalRequests(), 249 * 4);
}

TEST_F(BatchImageDownloaderTest, StoredLevelsAnswerDuringTheWalkUntilTheBatchIsFull) {
  struct Case {
    int progress;  // stored "progressI"; 0 = absent
    int expectedEnd;
  };
  for (const Case& c : {Case{1, 5}, Case{0, 5}, Case{4, 8}}) {
    SCOPED_TRACE("progressI " + std::to_string(c.progress));
    engine.reset();
    PlayerPrefs::Close();
    engine = std::make_unique<Engine>();
    log.Clear();
    const std::string png = Png(8, 6);
    for (int level = 1; level <= 10; ++level)
      for (const auto& [category, type] : kOrder) WriteFile(Stored(category, type, level), png);
    if (c.progress) PlayerPrefs::SetInt(PrefKeys::progressI, c.progress);

    GameObject* go = MakeObject(true);
    auto* walk = go->GetComponent<BatchImageDownloader>();
    for (int i = 0; i < 40; ++i) Frame();  // past the walk, due 0.5 s after start
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::progressI, -1), c.expectedEnd);
    EXPECT_EQ(walk->currentBatchSize, 20);
    EXPECT_EQ(go->GetComponent<ImageDownloader>()->Downloading(), 0);  // nothing more issued
    EXPECT_EQ(log.Count("Returned from local storage"), 20);
    const std::string start = std::to_string(c.progress ? c.progress : 1);
    EXPECT_EQ(log.Count("Completed - Lifestyle Original " + start + " of 250"), 5);
    EXPECT_EQ(log.Count("Completed Lifestyle Copy " + start + " of 250"), 5);
    EXPECT_EQ(log.Count("Completed Anime Original " + start + " of 250"), 5);
    EXPECT_EQ(log.Count("Completed Anime Copy " + start + " of 250"), 5);
    engine->Shutdown();  // the run ends: the log says how far the walk got
    EXPECT_TRUE(log.Has(LogLevel::Info, "Prefetch from level " + start + ": 20 of 20 pictures answered, progressI " +
                                            std::to_string(c.expectedEnd)));
  }
  EXPECT_EQ(server.TotalRequests(), 0);
}

// The walk's downloads are stored, not decoded into memory: however many pictures it fetches,
// the memory cache stays empty and only a bounded number of bodies are on their way at once.
TEST_F(BatchImageDownloaderTest, WalkStoresWithoutFillingMemoryAndKeepsFewBodiesInFlight) {
  constexpr int kW = 64, kH = 48;
  client.Configure({3, 10, 60});
  PlayerPrefs::SetInt(PrefKeys::progressI, 240);  // levels 240..249: 40 pictures
  for (int level = 240; level < 250; ++level)
    for (const auto& [category, type] : kOrder) Serve(category, type, level, Jpeg(kW, kH, level));

  GameObject* go = MakeObject(true);
  auto* walk = go->GetComponent<BatchImageDownloader>();
  auto* source = go->GetComponent<ImageDownloader>();
  for (int i = 0; i < 40; ++i) Frame();  // past the walk, due 0.5 s after start
  int mostInPipe = 0;
  ASSERT_TRUE(PumpUntil([&] {
    mostInPipe = std::max(mostInPipe, source->PrefetchInPipe());
    return source->Downloading() == 0;
  }));
  EXPECT_GT(mostInPipe, 0);
  EXPECT_LE(mostInPipe, source->PrefetchBound());
  EXPECT_EQ(source->PrefetchInPipe(), 0);
  EXPECT_EQ(source->cachedSprites.Count(), 0u);
  EXPECT_EQ(source->ReusableCount(), 0u);
  EXPECT_EQ(walk->currentBatchSize, 40);  // downloads count past the batch size
  EXPECT_EQ(log.Count("Completed"), 40);
  EXPECT_EQ(log.Count("Downloaded and saved"), 40);
  const int end = PlayerPrefs::GetInt(PrefKeys::progressI, -1);
  EXPECT_GE(end, 240);
  EXPECT_LE(end, 249);
  for (int level = 240; level < 250; ++level)
    for (const auto& [category, type] : kOrder)
      EXPECT_EQ(ReadFile(Stored(category, type, level)), Jpeg(kW, kH, level)) << category << type << level;
  EXPECT_LE(client.PeakActive(), 3);

  // Asked for later, a stored picture loads from the device and is kept for the next ask.
  Answer a;
  source->GetImage("Anime", "245", "Copy", a.Success(), a.Failure());
  ASSERT_EQ(a.successes, 1);
  EXPECT_EQ(a.sprite->texture->width(), kW);
  EXPECT_EQ(source->ReusableCount(), 1u);
}

// Once asked for, the walk runs between frames: each stored picture lets the next waiting
// download go, so more pictures than the pipe holds are stored with no frame at all.
TEST_F(BatchImageDownloaderTest, WalkRunsBetweenFrames) {
  PlayerPrefs::SetInt(PrefKeys::progressI, 240);  // levels 240..249: 40 pictures
  for (int level = 240; level < 250; ++level)
    for (const auto& [category, type] : kOrder) Serve(category, type, level, Jpeg(16, 12, level));
  Settings::Set("http.max_transfers", "1");
  client.Configure({1, 10, 60});
  GameObject* go = nullptr;
  {
    HeldToCpus two(2);  // the pool and the pipe sized for 2 CPUs: 4 x (1 transfer + 1 worker)
    if (!two.ok) GTEST_SKIP() << "fewer than 2 CPUs";
    go = MakeObject(true);
  }
  auto* source = go->GetComponent<ImageDownloader>();
  ASSERT_EQ(source->PrefetchBound(), 8);
  ASSERT_TRUE(PumpUntil([&] { return source->Downloading() > 0; }));
  auto allStored = [&] {
    for (int level = 240; level < 250; ++level)
      for (const auto& [category, type] : kOrder)
        if (!fs::exists(Stored(category, type, level))) return false;
    return true;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!allStored() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(allStored());
  ASSERT_TRUE(PendingWork::WaitIdle(10));
  Frame();
  EXPECT_EQ(source->Downloading(), 0);
  EXPECT_EQ(go->GetComponent<BatchImageDownloader>()->currentBatchSize, 40);
}

// The player opens a level while the walk is still downloading: its pictures go ahead of every
// waiting prefetch on the network, and come back decoded.
TEST_F(BatchImageDownloaderTest, LevelOpenedDuringTheWalkGoesAheadOfIt) {
  client.Configure({1, 10, 60});
  PlayerPrefs::SetInt(PrefKeys::progressI, 230);  // levels 230..249: 80 pictures
  for (int level = 230; level < 250; ++level)
    for (const auto& [category, type] : kOrder) Serve(category, type, level, Jpeg(16, 12, level));
  const std::string first = ServerPath("Lifestyle", "Original", 230);
  server.Hold(first);
  GameObject* go = MakeObject(true);
  auto* source = go->GetComponent<ImageDownloader>();
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount(first) == 1; }));

  Answer original, copy;
  source->GetImage("Anime", "247", "Original", original.Success(), original.Failure());
  source->GetImage("Anime", "247", "Copy", copy.Success(), copy.Failure());
  server.Release(first);
  ASSERT_TRUE(PumpUntil([&] { return original.calls() > 0 && copy.calls() > 0; }));
  ASSERT_EQ(original.successes + copy.successes, 2);
  ASSERT_TRUE(original.sprite && copy.sprite);
  EXPECT_EQ(original.sprite->texture->width(), 16);

  std::vector<std::string> seen;
  for (const auto& r : server.Requests()) seen.push_back(r.path);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], first);
  EXPECT_EQ(seen[1], ServerPath("Anime", "Original", 247));
  EXPECT_EQ(seen[2], ServerPath("Anime", "Copy", 247));
  ASSERT_TRUE(PumpUntil([&] { return source->Downloading() == 0; }, 20000));
  EXPECT_EQ(server.RequestCount(ServerPath("Anime", "Copy", 247)), 2);  // the walk's own ask too
  EXPECT_EQ(source->cachedSprites.Count(), 2u);  // only the shown ones
}

// Kept as served (the default), the walk's pictures are checked without a decode: one cut short,
// one that starts over, one with another picture after it, a PNG with a byte changed and one
// larger than the bound are refused and not stored; the others are stored byte for byte.
TEST_F(BatchImageDownloaderTest, WalkKeepsServedBytesAndRefusesCutRestartedDamagedAndOversizedPictures) {
  Settings::Set("content.max_picture_pixels", "10000");
  PlayerPrefs::SetInt(PrefKeys::progressI, 248);
  const std::string good = Jpeg(40, 30, 1), big = Jpeg(120, 100, 2), png = Png(40, 30, 3);
  std::string changed = png;
  changed[changed.size() / 2] ^= 0x20;
  const struct {
    int level;
    const char* category;
    const char* type;
    std::string bytes;
    bool kept;
  } served[] = {
      {248, "Lifestyle", "Original", good, true},
      {248, "Lifestyle", "Copy", good.substr(0, good.size() / 2), false},
      {248, "Anime", "Original", big, false},
      {248, "Anime", "Copy", png, true},
      {249, "Lifestyle", "Original", good.substr(0, good.size() - 40) + good, false},
      {249, "Lifestyle", "Copy", good + good, false},
      {249, "Anime", "Original", changed, false},
      {249, "Anime", "Copy", good, true},
  };
  for (const auto& p : served) Serve(p.category, p.type, p.level, p.bytes);
  GameObject* go = MakeObject(true);
  auto* source = go->GetComponent<ImageDownloader>();
  for (int i = 0; i < 40; ++i) Frame();
  ASSERT_TRUE(PumpUntil([&] { return source->Downloading() == 0; }));
  EXPECT_EQ(go->GetComponent<BatchImageDownloader>()->currentBatchSize, 3);
  for (const auto& p : served) {
    SCOPED_TRACE(std::string(p.category) + " " + p.type + " " + std::to_string(p.level));
    const fs::path file = Stored(p.category, p.type, p.level);
    if (p.kept) {
      EXPECT_EQ(ReadFile(file), p.bytes);
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
  }
  EXPECT_EQ(log.Count("larger than 10000 pixels"), 1);
  EXPECT_EQ(log.Count("Error downloading image: "), 5);
  EXPECT_EQ(log.Count("Error downloading image: PNG decode failed: CRC error"), 1);
}

}  // namespace
}  // namespace content_test

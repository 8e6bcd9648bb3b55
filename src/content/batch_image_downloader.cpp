#include "content/batch_image_downloader.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "content/image_downloader.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"

BatchImageDownloader::BatchImageDownloader() { RegisterHandler("Walk", [this] { Walk(); }); }

void BatchImageDownloader::Start() {
  SceneManager::DontDestroyOnLoad(gameObject());
  Progress = PlayerPrefs::GetInt(progressKey, 1);
  Invoke("Walk", 0.5f);
}

void BatchImageDownloader::Walk() {
  ImageDownloader* source = ImageDownloader::instance.get();
  if (!source) {
    Log::Warning("No level image source: nothing prefetched");
    return;
  }
  struct Request {
    const char* category;
    const char* type;
    const char* format;
  };
  static constexpr Request kPerLevel[] = {
      {"Lifestyle", "Original", "Completed - {} {} {} of {}"},
      {"Lifestyle", "Copy", "Completed {} {} {} of {}"},
      {"Anime", "Original", "Completed {} {} {} of {}"},
      {"Anime", "Copy", "Completed {} {} {} of {}"},
  };
  Ref<BatchImageDownloader> self = this;
  int i = Progress;
  while (i < levelCount && currentBatchSize < batchSize) {
    // Stored pictures answer while they are asked, so the count can reach the batch size
    // mid-walk; downloads answer later and never stop it. The levels asked together are only as
    // many as could all be asked one by one with the count still below the batch size, so the
    // walk asks for exactly what it would ask one level at a time, and their stored files are
    // decoded side by side.
    const int together = std::min(levelCount - i, (batchSize - currentBatchSize + 3) / 4);
    std::vector<ImageDownloader::Ask> asks;
    for (int level = i; level < i + together; ++level) {
      for (const Request& r : kPerLevel) {
        ++requested_;
        asks.push_back({r.category, std::to_string(level), r.type,
                        [self, level, r](SpritePtr) {
                          BatchImageDownloader* b = self.get();
                          if (!b) return;
                          ++b->currentBatchSize;
                          PlayerPrefs::SetInt(b->progressKey, level);
                          // The start index of this run's walk, not the level.
                          Log::Info(fmt::format(fmt::runtime(r.format), r.category, r.type, b->Progress,
                                                b->levelCount));
                        },
                        nullptr});
      }
    }
    i += together;
    source->GetImages(std::move(asks), ImageDownloader::Lane::Prefetch);
  }
}

void BatchImageDownloader::OnApplicationQuit() {
  Log::Info(fmt::format("Prefetch from level {}: {} of {} pictures answered, {} {}", Progress, currentBatchSize,
                        requested_, progressKey, PlayerPrefs::GetInt(progressKey, Progress)));
}

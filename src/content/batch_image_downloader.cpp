#include "content/batch_image_downloader.h"

#include <fmt/format.h>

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
  for (int i = Progress; i < levelCount; ++i) {
    // Stored pictures answer right here, so the count can reach the batch size mid-walk;
    // downloads answer later and never stop it.
    if (currentBatchSize >= batchSize) continue;
    for (const Request& r : kPerLevel) {
      ++requested_;
      source->GetImage(
          r.category, std::to_string(i), r.type,
          [self, i, r](SpritePtr) {
            BatchImageDownloader* b = self.get();
            if (!b) return;
            ++b->currentBatchSize;
            PlayerPrefs::SetInt(b->progressKey, i);
            // The start index of this run's walk, not i.
            Log::Info(fmt::format(fmt::runtime(r.format), r.category, r.type, b->Progress, b->levelCount));
          },
          nullptr);
    }
  }
}

void BatchImageDownloader::OnApplicationQuit() {
  Log::Info(fmt::format("Prefetch from level {}: {} of {} pictures answered, {} {}", Progress, currentBatchSize,
                        requested_, progressKey, PlayerPrefs::GetInt(progressKey, Progress)));
}

#include "content/image_downloader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <utility>

#include "content/picture_store_worker.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/net/http_client.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"

Ref<ImageDownloader> ImageDownloader::instance;

namespace {

// Shared between a download routine and the answers posted to it; main thread only.
struct DownloadState {
  bool done = false;
  bool downloaded = false;  // false: `error` is the download's error text
  std::string error;
  int retryAfterS = -1;  // a busy server's 429: seconds to wait before asking again
  PictureStoreWorker::Result result;
};

// A server that answers 429 is asked again after its Retry-After, a few times and never for long,
// so a first run's burst of pictures is slowed rather than lost.
constexpr int kBusyRetries = 4;
constexpr int kLongestBusyWaitS = 10;

int RetryAfterSeconds(const std::string& header) {
  if (header.empty() || header.size() > 6 || header.find_first_not_of("0123456789") != std::string::npos) return 1;
  return std::min(kLongestBusyWaitS, std::stoi(header));
}

struct CountWhileAlive {
  explicit CountWhileAlive(std::shared_ptr<int> n) : count(std::move(n)) { ++*count; }
  ~CountWhileAlive() { --*count; }
  std::shared_ptr<int> count;
};

size_t SettingSize(const char* key) { return static_cast<size_t>(std::max(1, Settings::GetInt(key))); }

// The folders pictures are stored in: data folder / category / type.
void RemoveLeftovers() {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator category(Paths::DataFolder(), ec), end; !ec && category != end;
       category.increment(ec)) {
    std::error_code typeEc;
    if (!category->is_directory(typeEc)) continue;
    for (fs::directory_iterator type(category->path(), typeEc); !typeEc && type != end; type.increment(typeEc)) {
      std::error_code dirEc;
      if (type->is_directory(dirEc)) removed += Paths::RemoveLeftoverTemporaryFiles(type->path().string());
    }
  }
  if (removed > 0) Log::Info("Removed " + std::to_string(removed) + " unfinished picture files");
}

// A local path as the path of a file:// URL.
std::string PathAsUrl(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

// The picture pool and the prefetch pipe. Downloaded bodies reach the pool on the HTTP client's
// worker, and a stored picture lets the next prefetch go from the pool's thread, so no frame
// paces the walk; only the answers to callers go through the main thread.
struct ImageDownloader::Core {
  explicit Core(int bound) : prefetchBound(bound), owned(std::make_unique<PictureStoreWorker>()) {
    worker = owned.get();
  }

  // Main thread.
  PictureStoreWorker& Worker() { return *owned; }

  // Any thread. Hands a downloaded body to the pool; false once the source is gone.
  bool Store(PictureStoreWorker::Job job, PictureStoreWorker::Done done, PictureStoreWorker::Lane lane,
             std::function<void()> then) {
    PictureStoreWorker* w;
    {
      std::lock_guard<std::mutex> lock(m);
      if (!worker) return false;
      w = worker;
      ++handing;
    }
    w->Submit(std::move(job), std::move(done), lane, std::move(then));
    {
      std::lock_guard<std::mutex> lock(m);
      --handing;
    }
    handed.notify_all();
    return true;
  }

  // Any thread. Sends a prefetched download now, or once one on its way is done.
  void Prefetch(std::function<void()> start) {
    {
      std::lock_guard<std::mutex> lock(m);
      if (!worker) return;
      if (inPipe >= prefetchBound) {
        waiting.push_back(std::move(start));
        return;
      }
      ++inPipe;
    }
    start();
  }

  // Any thread but the HTTP client's worker (a send from there could meet the client's shutdown):
  // a prefetched download has been stored or failed, so the next waiting ones are sent.
  void PrefetchDone() {
    std::vector<std::function<void()>> starts;
    {
      std::lock_guard<std::mutex> lock(m);
      --inPipe;
      while (worker && inPipe < prefetchBound && !waiting.empty()) {
        starts.push_back(std::move(waiting.front()));
        waiting.pop_front();
        ++inPipe;
      }
    }
    for (auto& start : starts) start();
  }

  int InPipe() {
    std::lock_guard<std::mutex> lock(m);
    return inPipe;
  }

  // Main thread, as the source goes: nothing more reaches the pool, whose threads are joined
  // here, never on one of them.
  void Close() {
    std::deque<std::function<void()>> dropped;
    {
      std::unique_lock<std::mutex> lock(m);
      worker = nullptr;
      dropped.swap(waiting);
      handed.wait(lock, [&] { return handing == 0; });
    }
    owned.reset();
  }

  const int prefetchBound;

 private:
  std::mutex m;
  std::condition_variable handed;
  PictureStoreWorker* worker = nullptr;  // null once closed
  int handing = 0;                       // bodies being handed to the pool right now
  int inPipe = 0;                        // prefetched downloads sent or being stored
  std::deque<std::function<void()>> waiting;  // starts of prefetched downloads not yet sent
  std::unique_ptr<PictureStoreWorker> owned;
};

struct ImageDownloader::Loaded {
  std::string filePath;
  bool exists = false;
  FileStamp stamp;
  SpritePtr reused;        // decoded before, for this very file
  bool readFailed = false;
  std::string error;       // of reading (readFailed) or decoding (no image)
  bool decoded = false;
  ImageData image;
};

ImageDownloader* ImageDownloader::GetInstance() { return instance.get(); }

int ImageDownloader::PrefetchInPipe() const { return core_->InPipe(); }
int ImageDownloader::PrefetchBound() const { return core_->prefetchBound; }

ImageDownloader::ImageDownloader() {
  prefixUrl = Settings::GetString("content.base_url");
  if (prefixUrl.empty()) prefixUrl = DefaultPrefixUrl();
  storeOriginalBytes = Settings::GetBool("content.store_original_bytes");
  maxPicturePixels = SettingSize("content.max_picture_pixels");
  maxPictureBytes = SettingSize("content.max_picture_bytes");
  cachedSprites.SetCapacity(static_cast<size_t>(std::max(0, Settings::GetInt("content.cache_bytes"))));
  storedSprites_.SetCapacity(cachedSprites.Capacity());
  // Enough sent or waiting to be stored to keep every transfer and every background worker busy;
  // bodies are a few hundred kilobytes, so this costs tens of megabytes at most.
  core_ = std::make_shared<Core>(
      4 * (std::max(1, Settings::GetInt("http.max_transfers")) + std::max(1, PictureStoreWorker::DefaultThreads() - 1)));
}

ImageDownloader::~ImageDownloader() { core_->Close(); }

std::string ImageDownloader::DefaultPrefixUrl() {
  return "file://" + PathAsUrl(Paths::Combine(Paths::DataFolder(), "content")) + "/";
}

void ImageDownloader::Awake() {
  SceneManager::DontDestroyOnLoad(gameObject());
  if (instance) return;
  instance = this;
  if (!client) {
    HttpClient::Options o;
    o.maxTransfers = Settings::GetInt("http.max_transfers");
    o.connectTimeoutS = Settings::GetDouble("http.connect_timeout_s");
    o.totalTimeoutS = Settings::GetDouble("http.total_timeout_s");
    o.lowSpeedBytesPerS = Settings::GetInt("http.low_speed_bytes_per_s");
    o.lowSpeedTimeS = Settings::GetInt("http.low_speed_time_s");
    HttpClient::Instance().Configure(o);
  }
  RemoveLeftovers();
}

void ImageDownloader::GetImage(const std::string& currentCategory, const std::string& currentLevel,
                               const std::string& type, OnSuccess onSuccess, OnFailure onFailure, Lane lane) {
  std::vector<Ask> one;
  one.push_back(Ask{currentCategory, currentLevel, type, std::move(onSuccess), std::move(onFailure)});
  GetImages(std::move(one), lane);
}

void ImageDownloader::Load(const std::string& filePath, size_t maxPixels, Loaded& out) {
  std::vector<uint8_t> bytes;
  try {
    bytes = Paths::ReadAllBytes(filePath);
  } catch (const std::exception& e) {
    out.readFailed = true;
    out.error = e.what();
    return;
  }
  try {
    out.image = DecodeImage(bytes, maxPixels);
    out.decoded = true;
  } catch (const std::exception& e) {
    out.error = e.what();
  }
}

void ImageDownloader::GetImages(std::vector<Ask> asks, Lane lane) {
  struct Place {
    bool valid = false;
    std::string url, directoryPath;
  };
  std::vector<Place> places(asks.size());
  std::vector<Loaded> loaded(asks.size());
  std::vector<size_t> toLoad;
  for (size_t i = 0; i < asks.size(); ++i) {
    const Ask& a = asks[i];
    // The parts become folder and file names: nothing that could leave the data folder.
    if (!Paths::IsSafeComponent(a.category) || !Paths::IsSafeComponent(a.type) ||
        !Paths::IsSafeComponent(a.level + ".jpg"))
      continue;
    places[i].valid = true;
    places[i].url = prefixUrl + "/" + a.category + "/" + a.type + "/" + a.level + ".jpg";
    places[i].directoryPath = Paths::Combine(Paths::DataFolder(), a.category, a.type);
    Loaded& l = loaded[i];
    l.filePath = Paths::Combine(places[i].directoryPath, a.level + ".jpg");
    // The stored file is asked first, as always; its decoded picture is reused while it is the
    // same file.
    l.stamp = FileStamp::Of(l.filePath);
    l.exists = l.stamp.valid || Paths::FileExists(l.filePath);
    if (!l.exists) continue;
    if (l.stamp.valid) l.reused = storedSprites_.Find(l.stamp.Key(l.filePath));
    if (!l.reused) toLoad.push_back(i);
  }
  // Several files: read and decoded side by side; one: right here.
  const size_t maxPixels = maxPicturePixels;
  auto load = [&](size_t k) { Load(loaded[toLoad[k]].filePath, maxPixels, loaded[toLoad[k]]); };
  if (toLoad.size() == 1) {
    load(0);
  } else if (toLoad.size() > 1) {
    core_->Worker().ForEach(toLoad.size(), load);
  }

  for (size_t i = 0; i < asks.size(); ++i) {
    Ask& a = asks[i];
    if (!places[i].valid) {
      Log::Error("Error loading image: invalid picture address");
      if (a.onFailure) a.onFailure("Invalid picture address");
      continue;
    }
    Loaded& l = loaded[i];
    if (l.exists && AnswerFromFile(l.filePath, l, a.onSuccess, a.onFailure)) continue;
    SpritePtr cached = cachedSprites.Find(places[i].url);
    if (!cached) {
      StartCoroutine(DownloadAndSaveImage(places[i].url, std::move(places[i].directoryPath), l.filePath,
                                          std::move(a.onSuccess), std::move(a.onFailure), lane));
      continue;
    }
    Log::Info("Returned from cache");
    if (a.onSuccess) a.onSuccess(std::move(cached));
  }
}

void ImageDownloader::LoadSpriteFromFile(const std::string& filePath, OnSuccess onSuccess, OnFailure onFailure) {
  Loaded l;
  l.filePath = filePath;
  l.stamp = FileStamp::Of(filePath);
  Load(filePath, maxPicturePixels, l);
  if (!AnswerFromFile(filePath, l, onSuccess, onFailure) && onFailure) onFailure("Error loading image from file");
}

bool ImageDownloader::AnswerFromFile(const std::string& filePath, Loaded& l, OnSuccess& onSuccess,
                                     OnFailure& onFailure) {
  if (l.readFailed) {
    // Kept: it may be readable again later (a permission, a busy disk).
    Log::Info("Returned from local storage");
    Log::Error("Error loading image from file: " + l.error);
    if (onFailure) onFailure("Error loading image from file");
    return true;
  }
  SpritePtr sprite = std::move(l.reused);
  if (!sprite) {
    if (!l.decoded) {
      // Damaged or too large: no use keeping it, and it would stand in for the picture for ever.
      Log::Error("Stored picture does not decode, removed: " + filePath + ": " + l.error);
      Paths::DeleteFile(filePath);
      return false;
    }
    sprite = Sprite::FromImage(std::move(l.image));
    if (l.stamp.valid) storedSprites_.Put(l.stamp.Key(filePath), sprite);
  }
  Log::Info("Returned from local storage");
  if (onSuccess) onSuccess(std::move(sprite));
  return true;
}

Coroutine ImageDownloader::DownloadAndSaveImage(std::string url, std::string directoryPath, std::string filePath,
                                                OnSuccess onSuccess, OnFailure onFailure, Lane lane) {
  if (url.empty()) {
    if (onFailure) onFailure("Null URL");
    co_return;
  }
  CountWhileAlive counting(downloading_);
  auto st = std::make_shared<DownloadState>();
  const bool prefetch = lane == Lane::Prefetch;

  // The chain runs in the answers' own hand-overs, not in this routine's frames: the body goes to
  // the worker as soon as it reaches the main thread, and the transfer's place is already free.
  PictureStoreWorker::Job job;
  job.directoryPath = directoryPath;
  job.filePath = filePath;
  job.storeOriginalBytes = storeOriginalBytes;
  job.pngLevel = pngLevel;
  job.maxPixels = maxPicturePixels;
  job.keepImage = !prefetch;
  HttpRequest request;
  request.url = url;
  request.maxBodyBytes = maxPictureBytes;
  request.lane = prefetch ? HttpLane::Background : HttpLane::Foreground;
  // The answer arrives on the HTTP client's worker and goes straight to the pool; only what the
  // routine reads is posted to the main thread.
  request.answerOnWorker = true;
  HttpClient* http = client ? client : &HttpClient::Instance();
  std::weak_ptr<Core> weak = core_;
  const auto storeLane = prefetch ? PictureStoreWorker::Lane::Background : PictureStoreWorker::Lane::Shown;
  auto start = [st, weak, http, prefetch, storeLane, request = std::move(request), job = std::move(job)] {
    http->Send(request, [st, weak, prefetch, storeLane, job](HttpResponse r) mutable {
      auto core = weak.lock();
      if (!core) return;  // the image source is gone; so is the routine
      if (!r.ok()) {
        const int retryAfterS = r.status == 429 ? RetryAfterSeconds(r.Header("Retry-After")) : -1;
        MainThreadQueue::Post([st, weak, prefetch, retryAfterS, error = std::move(r.error)]() mutable {
          st->retryAfterS = retryAfterS;
          st->error = std::move(error);
          st->done = true;
          if (auto c = weak.lock(); c && prefetch) c->PrefetchDone();
        });
        return;
      }
      job.body = std::move(r.body);
      std::function<void()> then;
      if (prefetch) {
        then = [weak] {
          if (auto c = weak.lock()) c->PrefetchDone();
        };
      }
      core->Store(
          std::move(job),
          [st](PictureStoreWorker::Result result) {
            st->downloaded = true;
            st->result = std::move(result);
            st->done = true;
          },
          storeLane, std::move(then));
    });
  };
  for (int busy = 0;; ++busy) {
    if (prefetch) {
      core_->Prefetch(start);
    } else {
      start();
    }
    co_await WaitUntil([st] { return st->done; });
    if (st->downloaded || st->retryAfterS < 0 || busy >= kBusyRetries) break;
    Log::Info("Picture server busy, asking again in " + std::to_string(st->retryAfterS) + " s: " + url);
    {
      WaitForSecondsRealtime wait(st->retryAfterS);
      co_await wait;
    }
    st->done = false;
    st->retryAfterS = -1;
    st->error.clear();
  }

  if (!st->downloaded) {
    Log::Error("Error downloading image: " + st->error);
    if (onFailure) onFailure(st->error);
    co_return;
  }
  PictureStoreWorker::Result result = std::move(st->result);
  switch (result.outcome) {
    case PictureStoreWorker::Outcome::NotAPicture:
    case PictureStoreWorker::Outcome::Stopped:
      Log::Error("Error downloading image: " + result.message);
      if (onFailure) onFailure(result.message);
      co_return;
    case PictureStoreWorker::Outcome::SaveFailed:
      Log::Error("Error saving image to file: " + result.message);
      if (onFailure) onFailure("Error saving image to file");
      co_return;
    case PictureStoreWorker::Outcome::Stored:
      break;
  }
  Log::Info("Image saved at: " + filePath);
  SpritePtr sprite;
  if (!prefetch) {
    // The picture decoded for storing is the one shown: no second decode, now or when the stored
    // file is asked for next.
    sprite = Sprite::FromImage(std::move(result.image));
    cachedSprites.Put(url, sprite);
    if (result.stamp.valid) storedSprites_.Put(result.stamp.Key(filePath), sprite);
  }
  Log::Info("Downloaded and saved");
  if (onSuccess) onSuccess(std::move(sprite));
}

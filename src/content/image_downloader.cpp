#include "content/image_downloader.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "content/picture_store_worker.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"

Ref<ImageDownloader> ImageDownloader::instance;

namespace {

// Shared between a download routine and the answers posted to it; main thread only.
struct DownloadState {
  bool answered = false;
  HttpResponse response;
  bool stored = false;
  PictureStoreWorker::Result result;
};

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

ImageDownloader* ImageDownloader::GetInstance() { return instance.get(); }

ImageDownloader::ImageDownloader() {
  prefixUrl = Settings::GetString("content.base_url");
  if (prefixUrl.empty()) prefixUrl = DefaultPrefixUrl();
  storeOriginalBytes = Settings::GetBool("content.store_original_bytes");
  maxPicturePixels = SettingSize("content.max_picture_pixels");
  maxPictureBytes = SettingSize("content.max_picture_bytes");
  cachedSprites.SetCapacity(static_cast<size_t>(std::max(0, Settings::GetInt("content.cache_bytes"))));
}

ImageDownloader::~ImageDownloader() = default;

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

PictureStoreWorker& ImageDownloader::Worker() {
  if (!worker_) worker_ = std::make_unique<PictureStoreWorker>();
  return *worker_;
}

void ImageDownloader::GetImage(const std::string& currentCategory, const std::string& currentLevel,
                               const std::string& type, OnSuccess onSuccess, OnFailure onFailure) {
  // The parts become folder and file names: nothing that could leave the data folder.
  if (!Paths::IsSafeComponent(currentCategory) || !Paths::IsSafeComponent(type) ||
      !Paths::IsSafeComponent(currentLevel + ".jpg")) {
    Log::Error("Error loading image: invalid picture address");
    if (onFailure) onFailure("Invalid picture address");
    return;
  }
  const std::string url = prefixUrl + "/" + currentCategory + "/" + type + "/" + currentLevel + ".jpg";
  std::string directoryPath = Paths::Combine(Paths::DataFolder(), currentCategory, type);
  std::string filePath = Paths::Combine(directoryPath, currentLevel + ".jpg");

  if (Paths::FileExists(filePath) && AnswerFromFile(filePath, onSuccess, onFailure)) return;
  SpritePtr cached = cachedSprites.Find(url);
  if (!cached) {
    StartCoroutine(DownloadAndSaveImage(url, std::move(directoryPath), std::move(filePath), std::move(onSuccess),
                                        std::move(onFailure)));
    return;
  }
  Log::Info("Returned from cache");
  if (onSuccess) onSuccess(std::move(cached));
}

void ImageDownloader::LoadSpriteFromFile(const std::string& filePath, OnSuccess onSuccess, OnFailure onFailure) {
  if (!AnswerFromFile(filePath, onSuccess, onFailure) && onFailure) onFailure("Error loading image from file");
}

bool ImageDownloader::AnswerFromFile(const std::string& filePath, OnSuccess& onSuccess, OnFailure& onFailure) {
  std::vector<uint8_t> bytes;
  try {
    bytes = Paths::ReadAllBytes(filePath);
  } catch (const std::exception& e) {
    // Kept: it may be readable again later (a permission, a busy disk).
    Log::Info("Returned from local storage");
    Log::Error(std::string("Error loading image from file: ") + e.what());
    if (onFailure) onFailure("Error loading image from file");
    return true;
  }
  SpritePtr sprite;
  try {
    sprite = Sprite::FromImage(DecodeImage(bytes, maxPicturePixels));
  } catch (const std::exception& e) {
    // Damaged or too large: no use keeping it, and it would stand in for the picture for ever.
    Log::Error("Stored picture does not decode, removed: " + filePath + ": " + e.what());
    Paths::DeleteFile(filePath);
    return false;
  }
  Log::Info("Returned from local storage");
  if (onSuccess) onSuccess(std::move(sprite));
  return true;
}

Coroutine ImageDownloader::DownloadAndSaveImage(std::string url, std::string directoryPath, std::string filePath,
                                                OnSuccess onSuccess, OnFailure onFailure) {
  if (url.empty()) {
    if (onFailure) onFailure("Null URL");
    co_return;
  }
  CountWhileAlive counting(downloading_);
  auto st = std::make_shared<DownloadState>();

  HttpClient& http = client ? *client : HttpClient::Instance();
  HttpRequest request;
  request.url = url;
  request.maxBodyBytes = maxPictureBytes;
  http.Send(std::move(request), [st](HttpResponse r) {
    st->response = std::move(r);
    st->answered = true;
  });
  {
    // Named: GCC 12 destroys the captures of a temporary awaiter twice.
    WaitUntil answered([st] { return st->answered; });
    co_await answered;
  }

  // Locals of the routine: the request (its place in the client's bound) is released when the
  // routine ends, after the callback.
  HttpResponse response = std::move(st->response);
  if (!response.ok()) {
    Log::Error("Error downloading image: " + response.error);
    if (onFailure) onFailure(response.error);
    co_return;
  }

  // Decode, encode and write off the main thread; the request keeps its place meanwhile.
  PictureStoreWorker::Job job;
  job.body = std::move(response.body);
  job.directoryPath = directoryPath;
  job.filePath = filePath;
  job.storeOriginalBytes = storeOriginalBytes;
  job.pngLevel = pngLevel;
  job.maxPixels = maxPicturePixels;
  job.hold = std::move(response.slot);
  Worker().Submit(std::move(job), [st](PictureStoreWorker::Result r) {
    st->result = std::move(r);
    st->stored = true;
  });
  {
    WaitUntil stored([st] { return st->stored; });
    co_await stored;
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
  SpritePtr sprite = Sprite::FromImage(std::move(result.image));
  Log::Info("Image saved at: " + filePath);
  cachedSprites.Put(url, sprite);
  Log::Info("Downloaded and saved");
  if (onSuccess) onSuccess(std::move(sprite));
}

#pragma once
// The single source of level pictures: the stored file first, then memory, then a download.
#include <functional>
#include <memory>
#include <string>

#include "content/sprite_cache.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class HttpClient;
class PictureStoreWorker;

class ImageDownloader : public Behaviour {
 public:
  using OnSuccess = std::function<void(SpritePtr)>;
  using OnFailure = std::function<void(const std::string&)>;

  static Ref<ImageDownloader> instance;
  static ImageDownloader* GetInstance();

  // Pictures downloaded and stored in this run, within the setting content.cache_bytes.
  SpriteCache cachedSprites;
  // Base address of the content server: content.base_url, else DefaultPrefixUrl().
  std::string prefixUrl;
  // content.store_original_bytes: keep the downloaded bytes as they came instead of PNG.
  bool storeOriginalBytes = false;
  // zlib level of stored PNGs: level 1 is several times faster than the default for ~13% more bytes.
  int pngLevel = 1;
  // content.max_picture_pixels: a larger picture, downloaded or stored, is refused.
  size_t maxPicturePixels = kDefaultMaxPixels;
  // content.max_picture_bytes: a download stops past this many bytes.
  size_t maxPictureBytes = size_t{8} << 20;
  // The client downloads go through; null means HttpClient::Instance(), which the source that
  // claims `instance` configures from the http.* settings.
  HttpClient* client = nullptr;

  // Reads the content.* settings into the fields above.
  ImageDownloader();
  ~ImageDownloader() override;

  // Claims `instance` when unset, as soon as it is created (screens built in the same frame ask
  // it at once), and survives screen changes. The one that claims it removes what downloads
  // killed mid-write left in the picture folders.
  void Awake() override;
  // Exactly one callback (when given) answers; disk and memory answers before this returns.
  void GetImage(const std::string& currentCategory, const std::string& currentLevel, const std::string& type,
                OnSuccess onSuccess, OnFailure onFailure);

  // The stored-file branch of GetImage: answers before it returns. A file that holds no picture
  // the game accepts is logged and removed, and answers "Error loading image from file";
  // GetImage downloads such a picture again instead.
  void LoadSpriteFromFile(const std::string& filePath, OnSuccess onSuccess, OnFailure onFailure);
  // The download branch: a routine of this object (start it with StartCoroutine). The decode,
  // PNG encode and write run on a worker thread; the callbacks arrive on the main thread.
  Coroutine DownloadAndSaveImage(std::string url, std::string directoryPath, std::string filePath,
                                 OnSuccess onSuccess, OnFailure onFailure);

  // Downloads started and not yet answered.
  int Downloading() const { return *downloading_; }

  // "file://" + the data folder's "content" folder + "/": where the content tool puts pictures
  // when no server is set.
  static std::string DefaultPrefixUrl();

 private:
  PictureStoreWorker& Worker();
  // Answers from the stored file and returns true, or removes a file that does not decode and
  // returns false without answering.
  bool AnswerFromFile(const std::string& filePath, OnSuccess& onSuccess, OnFailure& onFailure);

  std::unique_ptr<PictureStoreWorker> worker_;
  std::shared_ptr<int> downloading_ = std::make_shared<int>(0);  // routines may end after the object
};

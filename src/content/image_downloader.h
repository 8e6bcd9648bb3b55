#pragma once
// The single source of level pictures: the stored file first, then memory, then a download.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/sprite_cache.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class HttpClient;

class ImageDownloader : public Behaviour {
 public:
  using OnSuccess = std::function<void(SpritePtr)>;
  using OnFailure = std::function<void(const std::string&)>;

  // Who waits for a picture. A prefetched download goes behind every shown one, on the network
  // and in storing, is stored without being decoded into memory, and answers with a null
  // picture; prefetched answers from the device still carry the decoded picture.
  enum class Lane { Shown, Prefetch };

  struct Ask {
    std::string category, level, type;
    OnSuccess onSuccess;
    OnFailure onFailure;
  };

  static Ref<ImageDownloader> instance;
  static ImageDownloader* GetInstance();

  // Pictures downloaded, shown and stored in this run, within the setting content.cache_bytes.
  SpriteCache cachedSprites;
  // Base address of the content server: content.base_url, else DefaultPrefixUrl().
  std::string prefixUrl;
  // content.store_original_bytes (default true): keep the downloaded bytes as they came, checked
  // whole, instead of decoding them and storing PNG.
  bool storeOriginalBytes = false;
  // Compression level of stored PNGs: level 1 is several times faster than higher ones for a few
  // percent more bytes.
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
                OnSuccess onSuccess, OnFailure onFailure, Lane lane = Lane::Shown);
  // GetImage for each ask, in order, except that the stored files among them are read and decoded
  // side by side on the worker threads first; every disk answer still arrives before this returns.
  void GetImages(std::vector<Ask> asks, Lane lane = Lane::Shown);

  // The stored-file branch of GetImage: answers before it returns. A file that holds no picture
  // the game accepts is logged and removed, and answers "Error loading image from file";
  // GetImage downloads such a picture again instead.
  void LoadSpriteFromFile(const std::string& filePath, OnSuccess onSuccess, OnFailure onFailure);
  // The download branch: a routine of this object (start it with StartCoroutine). The body goes
  // from the HTTP client's worker to the picture pool, where the check or decode, any PNG encode
  // and the write run; the callbacks arrive on the main thread.
  Coroutine DownloadAndSaveImage(std::string url, std::string directoryPath, std::string filePath,
                                 OnSuccess onSuccess, OnFailure onFailure, Lane lane = Lane::Shown);

  // Downloads started and not yet answered.
  int Downloading() const { return *downloading_; }
  // Prefetched downloads sent or being stored: at most PrefetchBound(), so bodies never pile up
  // in memory behind the encoders; the rest wait here, unsent, in order.
  int PrefetchInPipe() const;
  int PrefetchBound() const;
  // Stored files whose decoded picture is kept for reuse while the file stays unchanged.
  size_t ReusableCount() const { return storedSprites_.Count(); }

  // "file://" + the data folder's "content" folder + "/": where the content tool puts pictures
  // when no server is set.
  static std::string DefaultPrefixUrl();

 private:
  struct Core;
  struct Loaded;
  // Answers from what was read and decoded and returns true, or removes a file that does not
  // decode and returns false without answering.
  bool AnswerFromFile(const std::string& filePath, Loaded& loaded, OnSuccess& onSuccess, OnFailure& onFailure);
  // Reads and decodes a stored file (any thread).
  static void Load(const std::string& filePath, size_t maxPixels, Loaded& out);

  std::shared_ptr<Core> core_;  // the workers and the prefetch pipe; answers in flight hold it weakly
  // Decoded pictures of stored files, by path and file stamp.
  SpriteCache storedSprites_;
  std::shared_ptr<int> downloading_ = std::make_shared<int>(0);  // routines may end after the object
};

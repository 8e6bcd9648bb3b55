#include "platform/media/video_player.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/media/video_decoder.h"

namespace {
// Frames decoded ahead of the one shown: enough to ride out a slow frame, small in memory.
constexpr int kAhead = 4;
}  // namespace

// One Play's hand-over. The worker owns the decoder; the flow-control counter is guarded by its
// mutex; everything else is touched on the main thread only, by the tasks the worker posts.
struct VideoPlayer::Feed {
  struct Item {
    std::shared_ptr<VideoFrame> frame;  // null for the end of a pass
    double at = 0;                      // on the player's clock
    double duration = 0;                // how long the frame shows
    bool last = false;                  // an end after which the worker decodes no more
  };

  // Shared with the worker.
  std::mutex mutex;
  std::condition_variable cv;
  int inFlight = 0;  // frames posted and not yet shown or dropped
  bool stop = false;
  bool looping = false;
  std::thread worker;

  // Main thread only.
  std::deque<Item> items;
  std::string error;

  void Take() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      --inFlight;
    }
    cv.notify_one();
  }

  bool Looping() {
    std::lock_guard<std::mutex> lock(mutex);
    return looping;
  }

  // Waits for room ahead; false once stopped.
  bool Reserve() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return stop || inFlight < kAhead; });
    if (stop) return false;
    ++inFlight;
    return true;
  }

  bool Stopped() {
    std::lock_guard<std::mutex> lock(mutex);
    return stop;
  }

  static void Run(std::shared_ptr<Feed> feed, std::string path) {
    try {
      VideoDecoder decoder(path);
      double offset = 0;  // start of this pass on the player's clock
      for (;;) {
        auto frame = std::make_shared<VideoFrame>();
        double last = 0;
        bool any = false;
        while (true) {
          if (feed->Stopped()) return;
          if (!decoder.Next(*frame)) break;
          last = frame->time;
          any = true;
          if (!feed->Reserve()) return;
          double at = offset + frame->time, duration = decoder.frameDuration();
          MainThreadQueue::Post([feed, frame, at, duration] { feed->items.push_back({frame, at, duration}); });
          frame = std::make_shared<VideoFrame>();
        }
        double end = offset + (any ? last + decoder.frameDuration() : 0);
        // A pass without pictures would loop for ever.
        bool final = !any || !feed->Looping();
        MainThreadQueue::Post([feed, end, final] { feed->items.push_back({nullptr, end, 0, final}); });
        if (final) return;
        decoder.Rewind();
        offset = end;
      }
    } catch (const std::exception& e) {
      std::string what = e.what();
      MainThreadQueue::Post([feed, what] { feed->error = what; });
    }
  }

  void Halt() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    cv.notify_all();
    if (worker.joinable()) worker.join();
  }
};

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() {
  if (feed_) feed_->Halt();
}

int VideoPlayer::width() const { return texture_ && texture_->texture ? texture_->texture->width() : 0; }
int VideoPlayer::height() const { return texture_ && texture_->texture ? texture_->texture->height() : 0; }

void VideoPlayer::Play() {
  if (playing_) return;
  Stop();
  playing_ = true;
  startedSent_ = false;
  frame_ = -1;
  clock_ = passStart_ = time_ = shownUntil_ = 0;
  passes_ = 0;
  feed_ = std::make_shared<Feed>();
  feed_->looping = isLooping;
  feed_->worker = std::thread(&Feed::Run, feed_, url);
}

void VideoPlayer::Stop() {
  playing_ = false;
  if (!feed_) return;
  feed_->Halt();
  feed_.reset();  // frames still queued for it land in the old feed and die with it
}

void VideoPlayer::Update() {
  if (!playing_ || !feed_) return;
  std::shared_ptr<Feed> feed = feed_;  // alive for this call, whatever the handlers do
  Feed& f = *feed;
  {
    std::lock_guard<std::mutex> lock(f.mutex);
    f.looping = isLooping;
  }
  if (!f.error.empty()) {
    std::string error = f.error;
    Stop();
    Log::Error(error);
    errorReceived.Invoke(error);
    return;
  }
  if (!startedSent_) {
    // The clock starts with the first frame, however long the file took to open.
    if (f.items.empty()) return;
    clock_ = f.items.front().at;
  } else {
    clock_ += Time::deltaTime();
  }

  std::shared_ptr<VideoFrame> shown;
  while (!f.items.empty() && f.items.front().at <= clock_) {
    Feed::Item item = std::move(f.items.front());
    f.items.pop_front();
    if (item.frame) {
      f.Take();
      shown = std::move(item.frame);
      shownUntil_ = item.at + item.duration;
      continue;
    }
    // The end of a pass.
    ++passes_;
    if (shown) {
      texture_ = Sprite::FromImage(std::move(shown->image), "video");
      frame_ = shown->index;
      shown.reset();
    }
    if (!isLooping || item.last) {
      time_ = item.at - passStart_;  // a finished clip stays at its length
      Stop();
      loopPointReached.Invoke();
      return;
    }
    passStart_ = item.at;
    time_ = clock_ - passStart_;
    loopPointReached.Invoke();
    if (!playing_ || feed_ != feed) return;  // a handler stopped or restarted the player
  }
  if (shown) {
    texture_ = Sprite::FromImage(std::move(shown->image), "video");
    frame_ = shown->index;
  }
  // Decoding fell behind: the clock waits at the end of the frame shown, so the clip pauses
  // rather than racing through the frames as they come.
  if (f.items.empty() && clock_ > shownUntil_) clock_ = shownUntil_;
  time_ = clock_ - passStart_;
  if (!startedSent_ && frame_ >= 0) {
    startedSent_ = true;
    started.Invoke();
  }
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::OnDestroy() { Stop(); }

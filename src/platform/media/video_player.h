#pragma once
// Plays a video file into a picture the interface can show (ui's VideoImage draws it).
//
// A worker thread decodes a few frames ahead; each frame reaches the player through the
// main-thread queue, so the player's state is touched by the main thread only. Playback advances
// with the engine's game time in Update: the first frame shows as soon as it is decoded (that is
// `started`), later frames when their time has come. Frames whose time passed during a long game
// frame are skipped, not shown late one by one; when decoding falls behind, playback waits.
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class VideoPlayer : public Behaviour {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  std::string url;         // path of the video file
  bool isLooping = false;  // read when a pass ends, so it may change during playback

  Event started;                                   // the first frame is shown (once per Play)
  Event loopPointReached;                          // a pass reached the clip's end
  EventT<const std::string&> errorReceived;        // missing or undecodable file; playback stops

  // Starts from the first frame; does nothing while already playing.
  void Play();
  // Stops decoding and forgets the frames; the shown picture stays until the next Play.
  void Stop();

  bool isPlaying() const { return playing_; }
  bool isPrepared() const { return startedSent_; }  // the first frame of this Play is shown
  // The frame shown now; null before the first frame.
  const SpritePtr& texture() const { return texture_; }
  int width() const;   // picture size, 0 before the first frame
  int height() const;
  int frame() const { return frame_; }       // index of the frame shown in this pass; -1 before the first
  double time() const { return time_; }      // seconds into the current pass
  int passes() const { return passes_; }     // finished passes since Play

  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  struct Feed;

 private:
  std::shared_ptr<Feed> feed_;
  SpritePtr texture_;
  bool playing_ = false;
  bool startedSent_ = false;
  int frame_ = -1;
  double clock_ = 0;  // seconds since the first frame, over every pass
  double passStart_ = 0;
  double shownUntil_ = 0;  // on the clock: the end of the frame shown
  double time_ = 0;
  int passes_ = 0;
};

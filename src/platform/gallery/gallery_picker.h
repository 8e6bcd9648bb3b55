#pragma once
// The device gallery: one picture file picked by the player, answered on the main thread.
//
// On the desktop a pick opens the desktop portal's file chooser (D-Bus), else zenity or kdialog
// when installed, on a worker thread, so a chooser that never answers holds nothing but itself.
// With none of them the pick waits for a typed path (awaitingTypedPath(), then Answer). A file
// dropped onto the window answers a pending pick whatever the chooser. Headless (and in tests)
// no chooser opens: a script's {"do":"pick","file":PATH} answers the next pick (AnswerNext).
#include <functional>
#include <optional>
#include <string>

#include "platform/media/image_codec.h"

enum class GalleryPermission { Granted, Denied };
const char* GalleryPermissionName(GalleryPermission p);

class GalleryPicker {
 public:
  // The picked file's path; empty when the player picked none.
  using Callback = std::function<void(const std::string& path)>;

  // Asks for one picture file. `done` runs once, on the main thread, on a later frame. A new
  // pick answers the one still pending with none.
  static GalleryPermission GetImageFromGallery(Callback done, const std::string& title, const std::string& mimeType);
  static bool pending();
  // The pick waits for a typed path: no chooser could be opened.
  static bool awaitingTypedPath();
  // Answers the pending pick (a typed path, a dropped file); ignored when none is pending.
  static void Answer(const std::string& path);
  // Answers the pending pick or, when none is pending, the next one (scripts).
  static void AnswerNext(const std::string& path);
  // The pending pick ends with none; an open chooser is told to close.
  static void Cancel();
  // A file dropped this frame while no pick was pending, taken once; empty when none. Watching
  // starts with Watch() (or the first pick) on the current engine.
  static std::string TakeUnclaimedDrop();
  static void Watch();

  // Whether picks may open a desktop chooser (the program turns it on in the window).
  static void EnableDesktopChooser(bool on);
  // Forgets pending picks and queued answers (tests, a new run).
  static void Reset();

  // Reads and decodes a picture file (by its bytes, PNG or JPEG), cut to its centred square when
  // `square` (an avatar), then scaled down so neither side exceeds maxSide; nullopt, with a
  // warning, when it cannot be read or decoded.
  static std::optional<ImageData> LoadImageAtPath(const std::string& path, int maxSide = 256, bool square = false);
  // The same off the main thread; `done` runs on the main thread.
  static void LoadImageAsync(const std::string& path, int maxSide, bool square,
                             std::function<void(std::optional<ImageData>)> done);
  // The centred square of the picture.
  static ImageData CropToSquare(const ImageData& in);
  // Scales down, keeping the aspect, so neither side exceeds maxSide (averaging the pixels).
  static ImageData FitWithin(const ImageData& in, int maxSide);
};

#pragma once
// Draws the interface's draw list with one SDL renderer (the window's, or a software one over a
// surface) and keeps that renderer's textures: pictures and rasterised texts. Main thread only.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/math_types.h"

struct SDL_Renderer;
struct SDL_Texture;
struct DrawItem;
class GameObject;
class Graphic;
class Image;
class Text;
class Texture;
class Transform;

class DrawContext {
 public:
  enum class Kind {
    Window,    // picture textures hang on Texture::gpuHandle and live as long as the picture
    Software,  // picture textures are this context's own and die with it
  };
  DrawContext(SDL_Renderer* renderer, Kind kind);
  ~DrawContext();
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  // Clears to the background and draws the items, for a screen of screenW x screenH pixels (the
  // renderer's logical size). pixelScale = output pixels per screen pixel: texts are rasterised
  // at that scale so they stay crisp in a scaled window.
  void Draw(const std::vector<DrawItem>& items, Color background, int screenW, int screenH, float pixelScale);
  // The same, but only when the frame would differ from the last one this context drew: every
  // input of the drawing (places, clips, colours and tints, pictures, fills, texts, the screen)
  // is compared. False, and nothing drawn, when it is the same frame.
  bool DrawIfChanged(const std::vector<DrawItem>& items, Color background, int screenW, int screenH,
                     float pixelScale);
  // The next DrawIfChanged draws whatever it is given (the window lost what it showed).
  void Invalidate() { haveLast_ = false; }

  // How a text is laid out in its rectangle, the same way Draw does it: the rectangle on screen
  // (screen pixels, y up), the font's pixel size, the wrap width (0: none), the size of the
  // laid-out block (output pixels) and where it lands. pixelScale = output pixels per screen pixel. The fit is
  // measured once per text, size and box, and remembered.
  struct TextPlacement {
    Rect box;
    Rect block;  // where the laid-out block lands in the box (screen pixels, y up)
    int pixelSize = 0;
    int wrap = 0;
    int width = 0;
    int height = 0;
    bool splitWord = false;
    std::string shown;  // the cut text drawn in place of a text too long (ellipsis), else empty
  };
  static TextPlacement PlaceText(const Text& t, float pixelScale = 1);

  size_t textTextureCount() const { return textLru_.size(); }
  size_t textTextureBytes() const { return textBytes_; }
  static constexpr size_t kMaxTextTextures = 256;
  static constexpr size_t kMaxTextBytes = size_t(64) << 20;

  // Frees the window textures of every picture (the window's renderer is going away).
  static void ReleaseWindowTextures();
  static size_t windowTextureCount();

 private:
  struct TextTexture {
    std::string key;
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
  };
  // One item as it will be drawn: its screen rectangle, clip and colour.
  struct Prepared {
    const DrawItem* item;
    const Image* image;  // one of the two
    const Text* text;
    Color color;         // with the press tint
  };
  void Prepare(const std::vector<DrawItem>& items, Color background, int screenW, int screenH, float pixelScale);
  void DrawPrepared();
  SDL_Texture* PictureTexture(Texture& t, bool* opaque = nullptr);
  Color TintOf(const Graphic& g);
  const TextTexture* TextTextureFor(const std::string& text, int pixelSize, bool bold, int wrap, int align);
  void DrawImage(const Image& img, Rect screen, Color c, float unitScale);
  void DrawText(const Text& t, Color c);
  void Copy(SDL_Texture* tex, Rect src, Rect dst, Color c, bool opaque = false);
  void DrawRadial(SDL_Texture* tex, int texW, int texH, Rect src, Rect dst, float amount, bool clockwise, Color c);
  Rect ScreenRect(Vector2 worldMin, Vector2 worldMax) const;

  SDL_Renderer* r_;
  Kind kind_;
  int screenW_ = 0, screenH_ = 0;
  float scale_ = 1;
  std::unordered_map<uint64_t, SDL_Texture*> ownPictures_;  // Software kind
  std::list<TextTexture> textLru_;                          // most recent first
  std::unordered_map<std::string, std::list<TextTexture>::iterator> textIndex_;
  size_t textBytes_ = 0;
  Color background_;
  std::vector<Prepared> prepared_;
  std::vector<uint8_t> key_, lastKey_;  // the frame's drawing inputs, byte for byte
  bool haveLast_ = false;
  // This frame: the objects whose controls have been looked at, and the graphics they target.
  std::unordered_set<const GameObject*> seen_;
  std::unordered_set<const Graphic*> targets_;
};

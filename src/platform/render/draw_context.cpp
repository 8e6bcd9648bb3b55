#include "platform/render/draw_context.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "platform/core/screen.h"
#include "platform/media/sprite.h"
#include "platform/render/text_raster.h"
#include "platform/ui/ui.h"

namespace {

// A picture's window texture, owned by the picture (released through Texture::gpuRelease).
struct GpuTexture {
  SDL_Texture* texture = nullptr;
  // ReleaseWindowTextures writes through this pointer, so a picture has to call gpuRelease before
  // it goes away.
  Texture* owner = nullptr;
  bool opaque = false;  // every pixel's alpha is 255
};

// One set for the whole process, holding the window textures not yet released. It is never
// destroyed, so a picture released during program exit can still look itself up.
std::unordered_set<GpuTexture*>& LiveGpu() {
  static auto* set = new std::unordered_set<GpuTexture*>();
  return *set;
}

void ReleaseGpu(void* handle) {
  auto* g = static_cast<GpuTexture*>(handle);
  // A handle no longer in the set was already freed by ReleaseWindowTextures and must not be
  // dereferenced, so the lookup comes first.
  if (!LiveGpu().erase(g)) return;
  if (g->texture) SDL_DestroyTexture(g->texture);
  delete g;
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Uint8 Byte(float v) { return Uint8(std::clamp(std::lround(v * 255.f), 0L, 255L)); }


// ANDs the alpha bytes together, so a single one below 255 shows: 255 & 254 is 254. It reads width
// * height * 4 bytes; PictureTexture calls it only after Upload has checked that there are that
// many.
bool Opaque(const ImageData& img) {
  const uint8_t* p = img.rgba.data();
  const size_t n = size_t(img.width) * img.height;
  uint8_t all = 255;
  for (size_t i = 0; i < n; ++i) all &= p[i * 4 + 3];
  return all == 255;
}

// Appends the raw bytes of a value, so T must be a plain type without padding. Equal keys then
// mean bitwise equal inputs; 0.0 and -0.0 differ, which costs a redraw and nothing more.
template <class T>
void Put(std::vector<uint8_t>& key, const T& v) {
  const auto* b = reinterpret_cast<const uint8_t*>(&v);
  key.insert(key.end(), b, b + sizeof(T));
}
void PutRect(std::vector<uint8_t>& key, const Rect& r) {
  for (float v : {r.x, r.y, r.width, r.height}) Put(key, v);
}
void PutColor(std::vector<uint8_t>& key, const Color& c) {
  for (float v : {c.r, c.g, c.b, c.a}) Put(key, v);
}

SDL_Texture* Upload(SDL_Renderer* r, const ImageData& img) {
  // SDL_UpdateTexture reads height rows of width * 4 bytes unchecked, so a shorter buffer is
  // refused here.
  if (img.width <= 0 || img.height <= 0 || img.rgba.size() < size_t(img.width) * img.height * 4) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, img.rgba.data(), img.width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

int HAlign(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: return 0;
    case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight: return 2;
    default: return 1;
  }
}
int VAlign(TextAnchor a) {  // 0 upper, 1 middle, 2 lower
  switch (a) {
    case TextAnchor::UpperLeft: case TextAnchor::UpperCenter: case TextAnchor::UpperRight: return 0;
    case TextAnchor::LowerLeft: case TextAnchor::LowerCenter: case TextAnchor::LowerRight: return 2;
    default: return 1;
  }
}

}  // namespace

DrawContext::DrawContext(SDL_Renderer* renderer, Kind kind) : r_(renderer), kind_(kind) {}

// Has to run while the renderer still exists, because SDL_DestroyRenderer frees its textures and
// would leave these pointers dangling.
DrawContext::~DrawContext() {
  for (auto& [id, t] : ownPictures_) SDL_DestroyTexture(t);
  for (auto& e : textLru_) SDL_DestroyTexture(e.texture);
  if (kind_ == Kind::Window) ReleaseWindowTextures();
}

void DrawContext::ReleaseWindowTextures() {
  for (GpuTexture* g : LiveGpu()) {
    if (g->texture) SDL_DestroyTexture(g->texture);
    // With the handle cleared, the picture is uploaded again when next drawn and does not release
    // a deleted object.
    g->owner->gpuHandle = nullptr;
    g->owner->gpuRelease = nullptr;
    delete g;
  }
  LiveGpu().clear();
}

size_t DrawContext::windowTextureCount() { return LiveGpu().size(); }

// Gets a picture's texture, uploading it on first use. A Window context caches it on the picture,
// other kinds in a map by picture id. The opaque flag is written only for the window kind, so
// callers have to preset it. A failed upload is not remembered and is tried again at the next
// draw.
SDL_Texture* DrawContext::PictureTexture(Texture& t, bool* opaque) {
  if (kind_ == Kind::Window) {
    if (t.gpuHandle) {
      auto* g = static_cast<GpuTexture*>(t.gpuHandle);
      if (opaque) *opaque = g->opaque;
      return g->texture;
    }
    SDL_Texture* tex = Upload(r_, t.image());
    if (!tex) return nullptr;
    auto* g = new GpuTexture{tex, &t, Opaque(t.image())};
    if (opaque) *opaque = g->opaque;
    LiveGpu().insert(g);
    t.gpuHandle = g;
    t.gpuRelease = &ReleaseGpu;
    return tex;
  }
  auto it = ownPictures_.find(t.id());
  if (it != ownPictures_.end()) return it->second;
  SDL_Texture* tex = Upload(r_, t.image());
  if (tex) ownPictures_.emplace(t.id(), tex);
  return tex;
}

// Finds or renders a text. Colour is not part of the key, because Copy tints the texture: "Hi" at
// 24 px, bold, wrap 300, align 1 is stored under "Hi", the separator and "24b300a1". The returned
// pointer is good until a later call evicts the entry.
const DrawContext::TextTexture* DrawContext::TextTextureFor(const std::string& text, int pixelSize, bool bold,
                                                            int wrap, int align) {
  std::string key = text;
  key += '\x1f';
  key += std::to_string(pixelSize) + (bold ? "b" : "r") + std::to_string(wrap) + "a" + std::to_string(align);
  if (auto it = textIndex_.find(key); it != textIndex_.end()) {
    // splice moves the node to the front without copying, so the iterators held in textIndex_ stay
    // valid.
    textLru_.splice(textLru_.begin(), textLru_, it->second);
    return &*it->second;
  }
  SDL_Surface* s = TextRaster::Render(text, pixelSize, bold, wrap, TextRaster::Align(align));
  if (!s) return nullptr;
  SDL_Texture* tex = SDL_CreateTextureFromSurface(r_, s);
  TextTexture e{key, tex, s->w, s->h};
  SDL_FreeSurface(s);
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  textLru_.push_front(std::move(e));
  textIndex_[key] = textLru_.begin();
  textBytes_ += size_t(textLru_.front().w) * textLru_.front().h * 4;
  // Keep the newest even when it alone is over the byte bound: it is drawn right now.
  while (textLru_.size() > 1 && (textLru_.size() > kMaxTextTextures || textBytes_ > kMaxTextBytes)) {
    TextTexture& old = textLru_.back();
    // Takes off what was added for this entry, 4 bytes a pixel: a 200 by 50 text counts 40,000.
    textBytes_ -= size_t(old.w) * old.h * 4;
    SDL_DestroyTexture(old.texture);
    textIndex_.erase(old.key);
    textLru_.pop_back();
  }
  return &textLru_.front();
}

// The press feedback of a control whose target is this graphic: the nearest one up the tree.
// Each object up the tree is looked at once a frame, however many graphics sit below it; only a
// graphic some control targets is then looked up the slow way.
Color DrawContext::TintOf(const Graphic& g) {
  // Stops at the first object already seen, as the walk that saw it covered its ancestors too.
  for (GameObject* o = g.gameObject(); o && seen_.insert(o).second; o = o->parentObject())
    for (auto& comp : o->components())
      if (auto* s = dynamic_cast<Selectable*>(comp.get()); s && s->targetGraphic) targets_.insert(s->targetGraphic);
  if (!targets_.count(&g)) return Color::White();
  for (GameObject* o = g.gameObject(); o; o = o->parentObject())
    for (auto& comp : o->components()) {
      auto* s = dynamic_cast<Selectable*>(comp.get());
      // A disabled control, or one about to be destroyed, is passed over and the search goes on
      // further up.
      if (s && s->targetGraphic == &g && s->enabled() && !s->destroyPending()) return s->CurrentTint();
    }
  return Color::White();
}

// min and abs keep the size from going negative even when a negative scale swaps the corners.
Rect DrawContext::ScreenRect(Vector2 worldMin, Vector2 worldMax) const {
  Vector2 a = EventSystem::WorldToScreen(Vector3(worldMin.x, worldMin.y, 0));
  Vector2 b = EventSystem::WorldToScreen(Vector3(worldMax.x, worldMax.y, 0));
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void DrawContext::Draw(const std::vector<DrawItem>& items, Color background, int screenW, int screenH,
                       float pixelScale) {
  Prepare(items, background, screenW, screenH, pixelScale);
  DrawPrepared();
  // Storing the key here lets a later DrawIfChanged compare with this frame too. Prepare clears
  // the old key that the swap leaves in key_.
  lastKey_.swap(key_);
  haveLast_ = true;
}

// False means that nothing was drawn, so the caller must still have the earlier output. The
// comparison knows a picture by its texture id, not by its pixels.
bool DrawContext::DrawIfChanged(const std::vector<DrawItem>& items, Color background, int screenW, int screenH,
                                float pixelScale) {
  Prepare(items, background, screenW, screenH, pixelScale);
  if (haveLast_ && key_ == lastKey_) return false;
  DrawPrepared();
  lastKey_.swap(key_);
  haveLast_ = true;
  return true;
}

void DrawContext::Prepare(const std::vector<DrawItem>& items, Color background, int screenW, int screenH,
                          float pixelScale) {
  screenW_ = screenW;
  screenH_ = screenH;
  scale_ = pixelScale > 0 ? pixelScale : 1;
  background_ = background;
  prepared_.clear();
  key_.clear();
  seen_.clear();
  targets_.clear();
  // The frame's inputs, cheap to gather: the places come from the draw list's world rectangles
  // (its walk has laid them out already) and the world-to-screen mapping; the screen geometry is
  // worked out only for a frame that is drawn.
  PutColor(key_, background);
  Put(key_, screenW);
  Put(key_, screenH);
  Put(key_, scale_);
  for (Vector3 at : {Vector3(0, 0, 0), Vector3(1000, 1000, 0)}) {
    Vector2 v = EventSystem::WorldToScreen(at);
    Put(key_, v.x);
    Put(key_, v.y);
  }
  for (const DrawItem& it : items) {
    Graphic* g = it.graphic;
    if (!g) continue;
    auto* img = dynamic_cast<Image*>(g);
    auto* text = img ? nullptr : dynamic_cast<Text*>(g);
    if (!img && !text) continue;
    Prepared p{&it, img, text, Mul(g->color, TintOf(*g))};
    if (p.color.a <= 0) continue;

    Put(key_, uint8_t(img ? 1 : 2));
    PutRect(key_, it.rectWorld);
    Rect local = g->transform().rect();  // with the world rectangle, the scale texts are drawn at
    Put(key_, local.width);
    Put(key_, local.height);
    Put(key_, it.clipped);
    if (it.clipped) PutRect(key_, it.clipWorld);
    PutColor(key_, p.color);
    if (img) {
      const Sprite* sp = img->DrawnSprite().get();
      Put(key_, sp && sp->texture ? sp->texture->id() : uint64_t(0));
      if (sp) {
        PutRect(key_, sp->rect);
        for (float b : sp->border) Put(key_, b);
      }
      Put(key_, img->type);
      Put(key_, img->fillMethod);
      Put(key_, img->fillAmount);
      Put(key_, img->fillClockwise);
      Put(key_, img->preserveAspect);
      Put(key_, img->borderScale);
      Vector2 pivot = img->transform().pivot();
      Put(key_, pivot.x);
      Put(key_, pivot.y);
    } else {
      Put(key_, text->text.size());
      key_.insert(key_.end(), text->text.begin(), text->text.end());
      Put(key_, text->fontSize);
      Put(key_, text->minSize);
      Put(key_, text->bold);
      Put(key_, text->wrap);
      Put(key_, text->bestFit);
      Put(key_, text->oneLineFirst);
      Put(key_, text->ellipsis);
      Put(key_, text->followsSizeScale ? Text::sizeScale : 1.f);
      Put(key_, text->alignment);
    }
    prepared_.push_back(p);
  }
}

void DrawContext::DrawPrepared() {
  const Color background = background_;
  const int screenH = screenH_;
  SDL_RenderSetClipRect(r_, nullptr);
  if (kind_ == Kind::Window) {
    // Letterbox bars black, the screen itself in the camera's colour.
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
    SDL_FRect all{0, 0, float(screenW_), float(screenH_)};
    SDL_RenderFillRectF(r_, &all);
  } else {
    SDL_SetRenderDrawColor(r_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
    SDL_RenderClear(r_);
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);

  bool clipOn = false;
  SDL_Rect lastClip{};
  for (const Prepared& p : prepared_) {
    const DrawItem& it = *p.item;
    Transform& tr = it.graphic->transform();
    Vector2 wmin, wmax;
    tr.GetWorldCorners(wmin, wmax);
    Rect R = ScreenRect(wmin, wmax);
    if (R.width <= 0 || R.height <= 0) continue;
    Rect local = tr.rect();
    float unitScale = local.width > 0 ? R.width / local.width : local.height > 0 ? R.height / local.height : 1;

    if (it.clipped) {
      Rect C = ScreenRect(Vector2(it.clipWorld.x, it.clipWorld.y), Vector2(it.clipWorld.xMax(), it.clipWorld.yMax()));
      // Edges rounded the same way for every mask, so neighbouring masks neither gap nor overlap.
      int x0 = int(std::lround(C.xMin())), x1 = int(std::lround(C.xMax()));
      int y0 = int(std::lround(screenH - C.yMax())), y1 = int(std::lround(screenH - C.yMin()));
      SDL_Rect cr{x0, y0, x1 - x0, y1 - y0};
      if (cr.w <= 0 || cr.h <= 0) continue;
      if (!clipOn || cr.x != lastClip.x || cr.y != lastClip.y || cr.w != lastClip.w || cr.h != lastClip.h) {
        SDL_RenderSetClipRect(r_, &cr);
        lastClip = cr;
        clipOn = true;
      }
    } else if (clipOn) {
      SDL_RenderSetClipRect(r_, nullptr);
      clipOn = false;
    }

    if (p.image)
      DrawImage(*p.image, R, p.color, unitScale);
    else
      DrawText(*p.text, p.color);
  }
  SDL_RenderSetClipRect(r_, nullptr);
}

// The last step for images and texts, apart from partial radial fills. src is in texture pixels
// with the top row first, dst in screen units with y up; a null tex draws a plain rectangle in the
// colour c.
void DrawContext::Copy(SDL_Texture* tex, Rect src, Rect dst, Color c, bool opaque) {
  if (dst.width <= 0 || dst.height <= 0) return;
  // Each edge on a whole output pixel, rounded on its own. The software renderer truncates the
  // position and the width separately, so a slice at 186.00002 wide 707.99994 lost its last
  // column and a panel showed a dark seam where its middle met its right border; rounded edges
  // are shared exactly by the pieces that meet.
  auto snap = [this](float v) { return std::round(v * scale_) / scale_; };
  // With scale_ 2, an edge at 10.3 lies at 20.6 output pixels, rounds to 21 and comes back as
  // 10.5.
  float left = snap(dst.x), right = snap(dst.xMax());
  float top = snap(float(screenH_) - dst.yMax()), bottom = snap(float(screenH_) - dst.y);
  if (right <= left || bottom <= top) return;
  SDL_FRect d{left, top, right - left, bottom - top};
  if (!tex) {
    SDL_SetRenderDrawColor(r_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    SDL_RenderFillRectF(r_, &d);
    return;
  }
  int x0 = int(std::lround(src.x)), y0 = int(std::lround(src.y));
  int x1 = int(std::lround(src.xMax())), y1 = int(std::lround(src.yMax()));
  if (x1 <= x0 || y1 <= y0) return;
  SDL_Rect s{x0, y0, x1 - x0, y1 - y0};
  SDL_SetTextureColorMod(tex, Byte(c.r), Byte(c.g), Byte(c.b));
  SDL_SetTextureAlphaMod(tex, Byte(c.a));
  // An opaque picture at full alpha covers what is under it: blending would change nothing.
  SDL_SetTextureBlendMode(tex, opaque && Byte(c.a) == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderCopyF(r_, tex, &s, &d);
}

void DrawContext::DrawRadial(SDL_Texture* tex, int texW, int texH, Rect src, Rect dst, float amount, bool clockwise,
                             Color c) {
  // A sweep from the top around the centre, in the square the picture is mapped to: the fan's
  // outer points are the sweep's ends and the corners it passes.
  constexpr float kPi = std::numbers::pi_v<float>;
  float sweep = amount * 2 * kPi;
  float dir = clockwise ? -1.f : 1.f;
  // At amount 0.5 the sweep is pi and passes the corners at pi/4 and 3pi/4, giving the angles 0,
  // pi/4, 3pi/4 and pi: five vertices with the centre, three triangles.
  std::vector<float> angles{0.f};
  for (float corner : {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4})
    if (corner < sweep) angles.push_back(corner);
  angles.push_back(sweep);

  SDL_Color col{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
  // ux and uy run from -1 to 1 with uy up. Position and texture row both flip it: uy 1 lands on
  // the top edge and on the first source row.
  auto vertex = [&](float ux, float uy) {
    SDL_Vertex v;
    v.position = {dst.x + (ux + 1) / 2 * dst.width, float(screenH_) - (dst.y + (uy + 1) / 2 * dst.height)};
    v.color = col;
    v.tex_coord = {texW > 0 ? (src.x + (ux + 1) / 2 * src.width) / texW : 0,
                   texH > 0 ? (src.y + (1 - uy) / 2 * src.height) / texH : 0};
    return v;
  };
  std::vector<SDL_Vertex> verts;
  verts.push_back(vertex(0, 0));
  for (float off : angles) {
    // pi/2 is straight up, and a negative dir turns clockwise. Dividing by the larger component
    // pushes the point from the circle out to the square: (0.707, 0.707) becomes the corner (1,
    // 1).
    float a = kPi / 2 + dir * off;
    float cx = std::cos(a), sy = std::sin(a);
    float m = std::max(std::abs(cx), std::abs(sy));
    verts.push_back(vertex(cx / m, sy / m));
  }
  std::vector<int> idx;
  for (size_t i = 1; i + 1 < verts.size(); ++i) idx.insert(idx.end(), {0, int(i), int(i + 1)});
  if (tex) {
    // The vertices carry the tint already; one left on the texture by Copy would be multiplied in
    // a second time.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  SDL_RenderGeometry(r_, tex, verts.data(), int(verts.size()), idx.data(), int(idx.size()));
}

void DrawContext::DrawImage(const Image& img, Rect R, Color c, float unitScale) {
  const Sprite* sp = img.DrawnSprite().get();
  SDL_Texture* tex = nullptr;
  int texW = 0, texH = 0;
  Rect S;  // source in texture pixels, top row first
  bool opaque = false;  // only window textures know it: screenshots blend as before
  if (sp && sp->texture) {
    tex = PictureTexture(*sp->texture, &opaque);
    if (!tex) return;
    texW = sp->texture->width();
    texH = sp->texture->height();
    S = Rect(sp->rect.x, float(texH) - sp->rect.yMax(), sp->rect.width, sp->rect.height);
  }

  if (img.type == Image::Type::Sliced && sp && sp->hasBorder()) {
    float l = sp->border[0], b = sp->border[1], r = sp->border[2], t = sp->border[3];
    float perPixel = unitScale;
    if (img.borderScale > 0) {
      Canvas* cv = img.canvas();
      perPixel = img.borderScale * (cv ? cv->scaleFactor() : 1);
    }
    float L = l * perPixel, B = b * perPixel, Rr = r * perPixel, T = t * perPixel;
    if (L + Rr > R.width && L + Rr > 0) { float k = R.width / (L + Rr); L *= k; Rr *= k; }
    if (B + T > R.height && B + T > 0) { float k = R.height / (B + T); B *= k; T *= k; }
    float dx[4] = {R.x, R.x + L, R.xMax() - Rr, R.xMax()};
    float dy[4] = {R.y, R.y + B, R.yMax() - T, R.yMax()};  // bottom up
    float sx[4] = {S.x, S.x + l, S.xMax() - r, S.xMax()};
    float sy[4] = {S.yMax(), S.yMax() - b, S.y + t, S.y};  // bottom up, in top-first rows
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        Copy(tex, Rect(sx[i], sy[j + 1], sx[i + 1] - sx[i], sy[j] - sy[j + 1]),
             Rect(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]), c, opaque);
    return;
  }

  Rect D = R;
  if (img.preserveAspect && sp && sp->rect.width > 0 && sp->rect.height > 0 && img.type != Image::Type::Sliced) {
    float aspect = sp->rect.width / sp->rect.height;
    Vector2 pivot = img.transform().pivot();
    if (R.width / R.height > aspect) {
      float w = R.height * aspect;
      D = Rect(R.x + (R.width - w) * pivot.x, R.y, w, R.height);
    } else {
      float h = R.width / aspect;
      D = Rect(R.x, R.y + (R.height - h) * pivot.y, R.width, h);
    }
  }

  if (img.type != Image::Type::Filled) {
    Copy(tex, S, D, c, opaque);
    return;
  }
  float f = Mathf::Clamp01(img.fillAmount);
  if (f <= 0) return;
  switch (img.fillMethod) {
    case Image::FillMethod::Horizontal:
      Copy(tex, Rect(S.x, S.y, S.width * f, S.height), Rect(D.x, D.y, D.width * f, D.height), c, opaque);
      break;
    case Image::FillMethod::Vertical:
      Copy(tex, Rect(S.x, S.y + S.height * (1 - f), S.width, S.height * f), Rect(D.x, D.y, D.width, D.height * f), c,
           opaque);
      break;
    case Image::FillMethod::Radial360:
      if (f >= 1)
        Copy(tex, S, D, c, opaque);
      else
        DrawRadial(tex, texW, texH, S, D, f, img.fillClockwise, c);
      break;
  }
}

namespace {

Rect ScreenRectOf(Vector2 worldMin, Vector2 worldMax) {
  Vector2 a = EventSystem::WorldToScreen(Vector3(worldMin.x, worldMin.y, 0));
  Vector2 b = EventSystem::WorldToScreen(Vector3(worldMax.x, worldMax.y, 0));
  return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// The fit of each text, size and box: a few measurements each, so they are done once.
std::unordered_map<std::string, DrawContext::TextPlacement>& FitCache() {
  static auto* cache = new std::unordered_map<std::string, DrawContext::TextPlacement>();
  return *cache;
}

}  // namespace

DrawContext::TextPlacement DrawContext::PlaceText(const Text& t, float pixelScale) {
  TextPlacement out;
  const float scale = pixelScale > 0 ? pixelScale : 1;
  const Transform& tr = t.transform();
  Vector2 wmin, wmax;
  tr.GetWorldCorners(wmin, wmax);
  out.box = ScreenRectOf(wmin, wmax);
  const Rect& R = out.box;
  if (R.width <= 0 || R.height <= 0 || t.text.empty()) return out;
  Rect local = tr.rect();
  float unitScale = local.width > 0 ? R.width / local.width : local.height > 0 ? R.height / local.height : 1;
  float pxPerUnit = unitScale * scale;
  // A hair of slack, so a box of 539.9999 pixels is not one pixel narrower than it looks.
  int boxW = int(std::floor(R.width * scale + 1e-3f)), boxH = int(std::floor(R.height * scale + 1e-3f));
  int wrapW = t.wrap ? std::max(1, boxW) : 0;

  // A larger text size: every text grows and fits itself back into its box, down to its own size
  // (or its own minimum, for a text that shrinks anyway).
  const bool grown = t.followsSizeScale && Text::sizeScale > 1.001f;
  const int fontSize = grown ? std::max(t.fontSize, int(std::lround(t.fontSize * Text::sizeScale))) : t.fontSize;
  const bool bestFit = t.bestFit || grown;
  const int minSize = t.bestFit ? t.minSize : t.fontSize;
  const bool oneLineFirst = t.bestFit ? t.oneLineFirst : false;
  const bool ellipsis = oneLineFirst && t.ellipsis;

  std::string key = t.text;
  key += '\x1f';
  key += std::to_string(fontSize) + "," + std::to_string(minSize) + (t.bold ? "b" : "r") +
         (t.wrap ? "w" : "n") + (bestFit ? (ellipsis ? "e" : oneLineFirst ? "1" : "f") : "-") + std::to_string(boxW) + "," +
         std::to_string(boxH) + "," + std::to_string(std::lround(pxPerUnit * 1000));
  // The block aligned in the box, on whole output pixels so glyphs are not resampled.
  auto land = [&](TextPlacement& p) {
    int h = HAlign(t.alignment), v = VAlign(t.alignment);
    float w = p.width / scale, hh = p.height / scale;
    float x = h == 0 ? R.x : h == 1 ? R.x + (R.width - w) / 2 : R.xMax() - w;
    float y = v == 0 ? R.yMax() - hh : v == 1 ? R.y + (R.height - hh) / 2 : R.y;
    p.block = Rect(std::round(x * scale) / scale, std::round(y * scale) / scale, w, hh);
  };
  auto& cache = FitCache();
  if (auto it = cache.find(key); it != cache.end()) {
    TextPlacement hit = it->second;
    hit.box = R;
    land(hit);
    return hit;
  }

  auto pixels = [&](int size) { return std::max(1, int(std::lround(size * pxPerUnit))); };
  auto measure = [&](int size, int wrap) { return TextRaster::Measure(t.text, pixels(size), t.bold, wrap); };
  auto inside = [&](const TextRaster::Size& m) { return m.width <= boxW && m.height <= boxH; };
  // The largest size in [lo, hi] that passes, or -1.
  auto largest = [](int lo, int hi, auto&& ok) {
    int best = -1;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (ok(mid)) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return best;
  };

  int size = -1, wrap = wrapW;
  std::string shown;
  if (!bestFit) {
    size = fontSize;
  } else {
    int maxS = std::max(1, fontSize), minS = std::clamp(minSize, 1, maxS);
    if (oneLineFirst || !t.wrap) {
      size = largest(minS, maxS, [&](int s) { return inside(measure(s, 0)); });
      if (size > 0) wrap = 0;
    }
    // Too long for one line even at the smallest size: as many characters as fit, then "…".
    if (size < 0 && ellipsis) {
      size = minS;
      wrap = 0;
      std::vector<size_t> cuts;  // the byte offset of each character after the first
      for (size_t i = 1; i < t.text.size(); ++i)
        if ((uint8_t(t.text[i]) & 0xC0) != 0x80) cuts.push_back(i);
      auto cut = [&](size_t n) {  // the first n + 1 characters, trailing spaces dropped
        std::string s = t.text.substr(0, n < cuts.size() ? cuts[n] : t.text.size());
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s + "\u2026";
      };
      auto fits = [&](const std::string& s) {
        return TextRaster::Measure(s, pixels(size), t.bold, 0).width <= boxW;
      };
      shown = "\u2026";
      // The longest cut that fits: a cut's width grows with its length.
      size_t lo = 0, hi = cuts.size();
      while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        std::string s = cut(mid);
        if (fits(s)) {
          shown = std::move(s);
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
    }
    // Wrapped at word breaks; a word broken inside only when no size keeps it whole.
    if (size < 0 && t.wrap)
      size = largest(minS, maxS, [&](int s) {
        TextRaster::Size m = measure(s, wrapW);
        return inside(m) && !m.splitWord;
      });
    if (size < 0 && t.wrap) size = largest(minS, maxS, [&](int s) { return inside(measure(s, wrapW)); });
    // Smaller than the smallest size rather than out of the box.
    if (size < 0) size = largest(1, minS - 1, [&](int s) { return inside(measure(s, wrapW)); });
    if (size < 0) size = minS;
  }
  TextRaster::Size m = shown.empty() ? measure(size, wrap) : TextRaster::Measure(shown, pixels(size), t.bold, 0);
  out.shown = std::move(shown);
  out.pixelSize = pixels(size);
  out.wrap = wrap;
  out.width = m.width;
  out.height = m.height;
  out.splitWord = m.splitWord;
  if (cache.size() > 4096) cache.clear();
  cache.emplace(std::move(key), out);
  land(out);
  return out;
}

void DrawContext::DrawText(const Text& t, Color c) {
  if (t.text.empty()) return;
  TextPlacement place = PlaceText(t, scale_);
  if (place.pixelSize <= 0) return;
  const TextTexture* tt = TextTextureFor(place.shown.empty() ? t.text : place.shown, place.pixelSize, t.bold, place.wrap, HAlign(t.alignment));
  if (!tt) return;
  Rect at = place.block;
  Copy(tt->texture, Rect(0, 0, float(tt->w), float(tt->h)), Rect(at.x, at.y, tt->w / scale_, tt->h / scale_), c);
}

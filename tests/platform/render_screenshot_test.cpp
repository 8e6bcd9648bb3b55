#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/engine.h"
#include "platform/core/screen.h"
#include "platform/media/image_codec.h"
#include "platform/render/draw_context.h"
#include "platform/render/font_cache.h"
#include "platform/render/text_raster.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"

namespace {

// Plain ints, so that differences between channels can go negative without wrapping as bytes
// would.
struct Rgb {
  int r, g, b;
};

// An opaque picture of one colour. The size is widened to size_t before multiplying so that it is
// not worked out in int.
ImageData Solid(int w, int h, Rgb c) {
  ImageData img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = uint8_t(c.r);
    img.rgba[i + 1] = uint8_t(c.g);
    img.rgba[i + 2] = uint8_t(c.b);
    img.rgba[i + 3] = 255;
  }
  return img;
}

// Paints the columns x0 to x1 - 1 and rows y0 to y1 - 1. Alpha is left alone and nothing is
// clipped, so the rectangle must lie inside the picture.
void Fill(ImageData& img, int x0, int y0, int x1, int y1, Rgb c) {  // rows top first
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
      p[0] = uint8_t(c.r);
      p[1] = uint8_t(c.g);
      p[2] = uint8_t(c.b);
    }
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kMagenta{255, 0, 255},
    kWhite{255, 255, 255}, kBlack{0, 0, 0};

// Button whose press state a test can set.
class PressableButton : public Button {
 public:
  // Writes the button's own state directly, so a test needs no pointer events to get the pressed
  // look.
  void SetPressed(bool p) { pressed_ = p; }
};

// A 200x300 screen with one canvas at scale 1, so canvas units are screen pixels.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(200, 300);
    ASSERT_TRUE(Renderer::Init(Renderer::Options{true, 200, 300}));
    Ui::Install();
    canvas = Ui::CreateCanvas("Canvas");
    canvas->GetComponent<CanvasScaler>()->referenceResolution = Vector2(200, 300);
    // Laid out again after the reference resolution changed, so that the scale of 1 is in force
    // before a test places anything.
    EventSystem::UpdateCanvases();
    Color bg = Camera::main()->backgroundColor;
    // Adding a half rounds to the nearest byte: a channel of 0.5 gives 127.5, then 128, where a
    // bare cast would give 127.
    background = Rgb{int(bg.r * 255 + 0.5f), int(bg.g * 255 + 0.5f), int(bg.b * 255 + 0.5f)};
  }
  void TearDown() override {
    Ui::Uninstall();
    Renderer::Shutdown();
    // The screen size is global state, so it is put back for tests that run later in the same
    // process.
    Screen::SetSize(1080, 1920);
  }

  // An element placed by its bottom-left corner, in the parent's units.
  GameObject* Element(const char* name, Transform* parent, float x, float y, float w, float h) {
    // Without a parent the element hangs on the canvas. Pivot and anchor are both (0, 0), which is
    // what makes the offset mean the bottom-left corner; other callers of Place here centre their
    // elements.
    GameObject* go = GameObject::Create(name, parent ? parent : &canvas->transform());
    go->transform().SetPivot(Vector2(0, 0));
    go->transform().Place(Vector2(0, 0), Vector2(w, h), Vector2(x, y));
    return go;
  }
  // With no sprite the image draws as a plain rectangle in its colour.
  Image* AddImage(const char* name, float x, float y, float w, float h, SpritePtr sprite = nullptr,
                  Color color = Color::White(), Transform* parent = nullptr) {
    auto* img = Element(name, parent, x, y, w, h)->AddComponent<Image>();
    img->sprite = std::move(sprite);
    img->color = color;
    return img;
  }

  ImageData Shot() {
    ImageData img;
    // EXPECT, because a function returning a value cannot use gtest's ASSERT macros.
    EXPECT_TRUE(Renderer::RenderScreen(img));
    EXPECT_EQ(img.width, 200);
    EXPECT_EQ(img.height, 300);
    return img;
  }
  // Screen pixels are y-up; the picture's rows run top first.
  static Rgb At(const ImageData& img, int x, int y) {
    // Screen y 0 is the last row: with a height of 300 it reads row 299. The coordinates are not
    // checked against the picture's size.
    const uint8_t* p = &img.rgba[(size_t(img.height - 1 - y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
  }
  static int InkIn(const ImageData& img, int x0, int y0, int x1, int y1, Rgb bg) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Rgb c = At(img, x, y);
        // A pixel counts as ink when its channels differ from the background by more than 60 in
        // sum, which leaves out the faintest edges of smoothed glyphs. The upper bounds are
        // exclusive.
        if (std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 60) ++n;
      }
    return n;
  }

  // Built with the fixture, so it exists before SetUp runs and outlives TearDown.
  Engine engine;
  GameObject* canvas = nullptr;
  Rgb background{};
};

// The picture argument is evaluated once, so a fresh Shot() may be passed, but x and y are
// evaluated several times and must have no side effects. The tolerance of 4 per channel absorbs
// rounding in blending and scaling.
#define EXPECT_RGB(img, x, y, expected)                                                              \
  do {                                                                                               \
    Rgb _c = At(img, x, y), _e = expected;                                                           \
    EXPECT_NEAR(_c.r, _e.r, 4) << "at " << (x) << "," << (y);                                        \
    EXPECT_NEAR(_c.g, _e.g, 4) << "at " << (x) << "," << (y);                                        \
    EXPECT_NEAR(_c.b, _e.b, 4) << "at " << (x) << "," << (y);                                        \
  } while (0)

TEST_F(RenderTest, PicturesFillsMasksAndColoursLandWhereLaidOut) {
  // Quadrants tell a flipped or mirrored upload from a right one.
  ImageData quad = Solid(8, 8, kBlue);
  // Fill counts rows from the top, so blue is left at the top left, green is top right, yellow
  // bottom left and magenta bottom right.
  Fill(quad, 4, 0, 8, 4, kGreen);
  Fill(quad, 0, 4, 4, 8, kYellow);
  Fill(quad, 4, 4, 8, 8, kMagenta);
  SpritePtr quadSprite = Sprite::FromImage(quad, "quad");
  SpritePtr white = Sprite::FromImage(Solid(8, 8, kWhite), "white");

  AddImage("Quad", 10, 200, 80, 80, quadSprite);
  Image* half = AddImage("Half", 100, 200, 80, 80, white);
  half->type = Image::Type::Filled;
  half->fillMethod = Image::FillMethod::Horizontal;
  // The image spans x 100 to 180, so half of it ends at 140: the checks at 135 and 145 stand on
  // either side of that edge.
  half->fillAmount = 0.5f;
  Image* radial = AddImage("Radial", 100, 100, 80, 80, white, Color(0, 1, 0, 1));
  radial->type = Image::Type::Filled;
  radial->fillMethod = Image::FillMethod::Radial360;
  // A quarter is 90 degrees round the centre (140, 140), which covers the top right quadrant.
  radial->fillAmount = 0.25f;
  Image* vertical = AddImage("Vertical", 10, 20, 40, 60, nullptr, Color(0, 0, 1, 1));
  vertical->type = Image::Type::Filled;
  vertical->fillMethod = Image::FillMethod::Vertical;
  // Spans y 20 to 80 and fills upwards to 50.
  vertical->fillAmount = 0.5f;
  // A picture larger than its masked frame: only the frame shows it.
  GameObject* frame = Element("Frame", nullptr, 10, 100, 40, 40);
  frame->AddComponent<RectMask2D>();
  // Offsets count from the frame's corner, so the picture covers x -20 to 80 and y 70 to 170 on
  // the screen, while the frame shows just x 10 to 50 and y 100 to 140.
  AddImage("Zoomed", -30, -30, 100, 100, nullptr, Color(1, 0, 0, 1), &frame->transform());
  // Half-transparent red over the white fill's empty half.
  AddImage("Glass", 150, 250, 20, 20, nullptr, Color(1, 0, 0, 0.5f));

  ImageData img = Shot();
  EXPECT_RGB(img, 30, 260, kBlue);
  EXPECT_RGB(img, 70, 260, kGreen);
  EXPECT_RGB(img, 30, 220, kYellow);
  EXPECT_RGB(img, 70, 220, kMagenta);

  EXPECT_RGB(img, 120, 240, kWhite);
  EXPECT_RGB(img, 135, 240, kWhite);
  EXPECT_RGB(img, 145, 240, background);
  EXPECT_RGB(img, 170, 240, background);

  EXPECT_RGB(img, 160, 165, kGreen);      // the quarter clockwise from the top
  EXPECT_RGB(img, 175, 145, kGreen);
  EXPECT_RGB(img, 120, 165, background);  // not the one before it
  EXPECT_RGB(img, 160, 115, background);  // nor after it

  EXPECT_RGB(img, 30, 30, kBlue);         // bottom half filled
  EXPECT_RGB(img, 30, 70, background);

  EXPECT_RGB(img, 30, 120, kRed);
  EXPECT_RGB(img, 70, 120, background);  // inside the picture, outside its frame
  EXPECT_RGB(img, 5, 90, background);

  Rgb glass = At(img, 160, 260);
  // At half alpha the result is the mean of red and what lies below. The green check also shows
  // that the unfilled half draws nothing, since white below would leave green near 128.
  EXPECT_NEAR(glass.r, (255 + background.r) / 2, 4);
  EXPECT_NEAR(glass.g, background.g / 2, 4);
}

TEST_F(RenderTest, SlicedKeepsCornersAndStretchesTheMiddle) {
  ImageData nine = Solid(30, 30, kBlue);  // edges blue
  // The four 10 px corners start at 0 and 20 on both axes.
  for (int cx : {0, 20})
    for (int cy : {0, 20}) Fill(nine, cx, cy, cx + 10, cy + 10, kRed);
  Fill(nine, 10, 10, 20, 20, kGreen);
  SpritePtr sprite = Sprite::FromImage(nine, "nine");
  for (float& b : sprite->border) b = 10;

  Image* sliced = AddImage("Sliced", 20, 20, 160, 60, sprite);
  // Covers x 20 to 180 and y 20 to 80. With 10 px borders the middle runs from 30 to 170 across
  // and from 30 to 70 up, so (45, 50) is green here but would be blue if the picture were
  // stretched whole.
  sliced->type = Image::Type::Sliced;
  // Same sprite with the default type. Stretched whole, a corner grows to about 53 by 20 px, so
  // (45, 160) falls in red.
  Image* simple = AddImage("Simple", 20, 150, 160, 60, sprite);

  ImageData img = Shot();
  EXPECT_RGB(img, 24, 24, kRed);     // corner keeps its 10 px
  EXPECT_RGB(img, 175, 75, kRed);
  EXPECT_RGB(img, 100, 24, kBlue);   // bottom edge stretched
  EXPECT_RGB(img, 24, 50, kBlue);    // left edge stretched
  EXPECT_RGB(img, 100, 50, kGreen);  // middle stretched
  EXPECT_RGB(img, 45, 50, kGreen);
  // Drawn whole, the corner grows with the picture.
  EXPECT_RGB(img, 45, 160, kRed);
  (void)simple;
}

// The game's panel cards: a 256 px picture with 76 px borders, sliced over cards centred on a
// phone-sized screen. Every column and row of a card is drawn: no seam where slices meet lets
// the background through.
TEST(SlicedSeamTest, CardsOfEveryWidthCoverTheirWholeRect) {
  Engine engine;
  Screen::SetSize(1080, 1920);
  ASSERT_TRUE(Renderer::Init(Renderer::Options{true, 1080, 1920}));
  Ui::Install();
  GameObject* canvas = Ui::CreateCanvas("Canvas", 0.f);
  ImageData nine = Solid(256, 256, kWhite);
  SpritePtr sprite = Sprite::FromImage(nine, "card");
  for (float& b : sprite->border) b = 76;
  GameObject* card = GameObject::Create("Card", &canvas->transform());
  auto* img = card->AddComponent<Image>();
  img->sprite = sprite;
  img->type = Image::Type::Sliced;

  // The odd size 861x701 and the half-unit offset put edges and slice borders between whole units,
  // where rounding could open a seam.
  for (Vector2 size : {Vector2{860, 940}, Vector2{880, 760}, Vector2{900, 1020}, Vector2{980, 150},
                       Vector2{861, 701}, Vector2{1060, 800}}) {
    for (Vector2 offset : {Vector2{0, 0}, Vector2{0, 404}, Vector2{0.5f, -398}}) {
      card->transform().Place(Vector2(0.5f, 0.5f), size, offset);
      // Layout has to be brought up to date after Place, as both the picture and the WorldRect
      // read below depend on it.
      EventSystem::UpdateCanvases();
      ImageData shot;
      ASSERT_TRUE(Renderer::RenderScreen(shot));
      Rect r = card->transform().WorldRect();
      Vector2 lo = EventSystem::WorldToScreen(Vector3(r.x, r.y, 0));
      Vector2 hi = EventSystem::WorldToScreen(Vector3(r.xMax(), r.yMax(), 0));
      // Inside by a pixel, so an edge on a half pixel may go either way.
      int x0 = int(std::ceil(lo.x)) + 1, x1 = int(std::floor(hi.x)) - 1;
      int y0 = int(std::ceil(lo.y)) + 1, y1 = int(std::floor(hi.y)) - 1;
      int gaps = 0, first = -1;
      // One row through the middle crosses any upright seam; the column scanned next does the same
      // for level ones.
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &shot.rgba[(size_t(shot.height - 1 - (y0 + y1) / 2) * shot.width + x) * 4];
        if (p[0] < 250 || p[1] < 250 || p[2] < 250) {
          ++gaps;
          if (first < 0) first = x;
        }
      }
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = &shot.rgba[(size_t(shot.height - 1 - y) * shot.width + (x0 + x1) / 2) * 4];
        if (p[0] < 250 || p[1] < 250 || p[2] < 250) {
          ++gaps;
          // Row numbers are stored with 10000 added, which no column of a 1080 px screen reaches,
          // so one int can tell the message below whether it holds a row or a column.
          if (first < 0) first = 10000 + y;
        }
      }
      EXPECT_EQ(gaps, 0) << size.x << "x" << size.y << " at " << offset.x << "," << offset.y
                         << ": first background pixel at " << (first >= 10000 ? "row " : "column ")
                         << (first >= 10000 ? first - 10000 : first);
    }
  }
  // Done by hand as no fixture is used. The screen size needs no resetting, since 1080x1920 is
  // what RenderTest restores as well.
  Ui::Uninstall();
  Renderer::Shutdown();
}

TEST_F(RenderTest, PressedButtonTintsItsTargetGraphic) {
  Image* img = AddImage("Button", 20, 20, 60, 60, nullptr, Color::White());
  auto* button = img->gameObject()->AddComponent<PressableButton>();
  button->targetGraphic = img;
  AddImage("Plain", 120, 20, 60, 60, nullptr, Color::White());

  EXPECT_RGB(Shot(), 50, 50, kWhite);
  button->SetPressed(true);
  Color tint = button->CurrentTint();
  ImageData pressed = Shot();
  Rgb expect{int(tint.r * 255 + 0.5f), int(tint.g * 255 + 0.5f), int(tint.b * 255 + 0.5f)};
  // Makes sure the tint differs visibly from white; otherwise the next check would pass even if no
  // tint were drawn.
  EXPECT_LT(expect.r, 250);
  EXPECT_RGB(pressed, 50, 50, expect);
  EXPECT_RGB(pressed, 150, 50, kWhite);  // other graphics untouched
}

TEST_F(RenderTest, TextDrawsInkInsideItsRectAndChineseThroughTheFallback) {
  if (FontCache::PrimaryFile(false).empty()) GTEST_SKIP() << "no DejaVu font installed";
  auto* latin = Element("Latin", nullptr, 10, 220, 180, 60)->AddComponent<Text>();
  latin->text = "Hello";
  latin->fontSize = 40;
  latin->color = Color::White();
  ImageData img = Shot();
  EXPECT_GT(InkIn(img, 10, 220, 190, 280, background), 150);
  // The text's rect starts at y 220, so nothing may appear below 210.
  EXPECT_EQ(InkIn(img, 0, 0, 200, 210, background), 0);

  // The Latin checks have run by now, so only the Chinese half is skipped.
  if (FontCache::FallbackFile().empty()) GTEST_SKIP() << "no Chinese font installed";
  // DejaVu has no Chinese: without the fallback both would be the same empty box.
  auto* chinese = Element("Chinese", nullptr, 10, 120, 180, 60)->AddComponent<Text>();
  chinese->fontSize = 40;
  chinese->color = Color::White();
  chinese->text = "中";
  ImageData first = Shot();
  // The same element gets another character, so both glyphs are drawn in the same place and can be
  // compared pixel by pixel.
  chinese->text = "文";
  ImageData second = Shot();
  EXPECT_GT(InkIn(first, 10, 120, 190, 180, background), 150);
  int differing = 0;
  for (int y = 120; y < 180; ++y)
    for (int x = 10; x < 190; ++x) {
      Rgb a = At(first, x, y), b = At(second, x, y);
      if (std::abs(a.r - b.r) > 60) ++differing;
    }
  // Two identical empty boxes would give 0 here.
  EXPECT_GT(differing, 100);
}

TEST_F(RenderTest, BestFitShrinksLongTextIntoItsRectAndWrapBreaksLines) {
  if (FontCache::PrimaryFile(false).empty()) GTEST_SKIP() << "no DejaVu font installed";
  const char* longText = "one two three four five six seven eight";
  // The text cannot fit a 100 by 40 rect at size 40, so best fit has to choose a smaller size, no
  // lower than minSize.
  auto* fit = Element("Fit", nullptr, 50, 250, 100, 40)->AddComponent<Text>();
  fit->text = longText;
  fit->fontSize = 40;
  fit->bestFit = true;
  fit->minSize = 4;
  fit->color = Color::White();
  // The counterpart without best fit. It sits low enough for its overflowing lines to stay below y
  // 200, where the area counted for the first text begins.
  auto* overflow = Element("Overflow", nullptr, 50, 50, 100, 40)->AddComponent<Text>();
  overflow->text = "one two three";
  overflow->fontSize = 40;
  overflow->color = Color::White();

  ImageData img = Shot();
  int inside = InkIn(img, 50, 250, 150, 290, background);
  // Counts the whole upper part of the screen, rect included, so equality with the count inside
  // means no ink outside.
  int all = InkIn(img, 0, 200, 200, 300, background);
  EXPECT_GT(inside, 50);
  EXPECT_EQ(all, inside);  // nothing outside the rect
  // At full size the wrapped lines run far above and below their rect.
  EXPECT_GT(InkIn(img, 0, 0, 200, 50, background) + InkIn(img, 0, 90, 200, 200, background), 200);
  // Each wrapped line stays within the rect's width.
  EXPECT_EQ(InkIn(img, 0, 0, 48, 200, background) + InkIn(img, 152, 0, 200, 200, background), 0);
}

// A frame with borderScale keeps its thickness on a scaled element (a zoomed picture); without
// it the borders grow with the element.
TEST_F(RenderTest, BorderScaleKeepsASlicedFramesThicknessWhateverTheElementsScale) {
  ImageData frame = Solid(12, 12, kRed);
  Fill(frame, 4, 4, 8, 8, kGreen);
  SpritePtr sprite = Sprite::FromImage(std::move(frame), "frame");
  sprite->border[0] = sprite->border[1] = sprite->border[2] = sprite->border[3] = 4;
  auto frameAt = [&](const char* name, float x, float y, float borderScale) {
    GameObject* holder = Element(name, nullptr, x, y, 40, 40);
    holder->transform().SetLocalScale(Vector3(2, 2, 1));  // drawn 80 x 80
    Image* img = AddImage("Frame", 0, 0, 40, 40, sprite, Color::White(), &holder->transform());
    img->type = Image::Type::Sliced;
    img->borderScale = borderScale;
  };
  frameAt("Fixed", 10, 10, 1);
  frameAt("Scaled", 10, 150, 0);
  ImageData img = Shot();
  auto redRun = [&](int y0) {  // red pixels from the frame's left edge along its middle row
    int x = 0;
    while (x < 200 && !(At(img, x, y0).r > 200 && At(img, x, y0).g < 60)) ++x;
    int n = 0;
    while (x + n < 200 && At(img, x + n, y0).r > 200 && At(img, x + n, y0).g < 60) ++n;
    return n;
  };
  EXPECT_NEAR(redRun(10 + 40), 4, 1);   // 4 picture pixels at one canvas unit each
  EXPECT_NEAR(redRun(150 + 40), 8, 1);  // 4 pixels at the element's scale of 2
}

// The fit's order: a label stays on one line while it can shrink, wraps at word breaks after that,
// and a paragraph wraps at word breaks without ever breaking a word that fits smaller.
TEST_F(RenderTest, CircleImagesShowPhotosRoundCroppedNotSquashedAndRoundArtAsItIs) {
  // A square photo: red all over, so its corners would show.
  SpritePtr square = Sprite::FromImage(Solid(40, 40, kRed), "photo");
  // A wide photo: blue sides around a red middle square, the sides cropped off.
  ImageData wideImg = Solid(120, 40, kBlue);
  Fill(wideImg, 40, 0, 80, 40, kRed);
  SpritePtr wide = Sprite::FromImage(wideImg, "wide");
  // Round art: transparent corners already, drawn as it is.
  ImageData art = Solid(40, 40, kGreen);
  for (int y : {0, 39})
    for (int x : {0, 39}) art.rgba[(size_t(y) * 40 + x) * 4 + 3] = 0;
  SpritePtr round = Sprite::FromImage(art, "art");

  Image* a = AddImage("Square", 10, 200, 80, 80, square);
  Image* b = AddImage("Wide", 110, 200, 80, 80, wide);
  Image* c = AddImage("Art", 10, 100, 80, 80, round);
  Image* plain = AddImage("Plain", 110, 100, 80, 80, square);
  for (Image* i : {a, b, c}) i->circle = true;
  EXPECT_EQ(c->DrawnSprite(), round);
  EXPECT_EQ(plain->DrawnSprite(), square);
  // Made once per sprite set, again for a new one.
  SpritePtr first = a->DrawnSprite();
  EXPECT_NE(first, square);
  EXPECT_EQ(a->DrawnSprite(), first);

  ImageData img = Shot();
  EXPECT_RGB(img, 50, 240, kRed);                  // the centre
  for (auto [x, y] : {std::pair{12, 202}, std::pair{87, 202}, std::pair{12, 277}, std::pair{87, 277}})
    EXPECT_RGB(img, x, y, background);             // the box's corners
  EXPECT_RGB(img, 20, 240, kRed);                  // inside the circle, near its edge
  EXPECT_RGB(img, 150, 240, kRed);
  EXPECT_RGB(img, 113, 240, kRed);                 // the wide photo's left edge: its middle, not its side
  EXPECT_RGB(img, 186, 240, kRed);
  EXPECT_RGB(img, 112, 202, background);
  EXPECT_RGB(img, 50, 140, kGreen);
  EXPECT_RGB(img, 112, 102, kRed);                 // without circle the photo stays square

  a->sprite = Sprite::FromImage(Solid(40, 40, kBlue), "other");
  EXPECT_NE(a->DrawnSprite(), first);
  img = Shot();
  EXPECT_RGB(img, 50, 240, kBlue);
  EXPECT_RGB(img, 12, 202, background);
}

TEST_F(RenderTest, FitShrinksLabelsOnOneLineAndWrapsOnlyAtWordBreaks) {
  if (FontCache::PrimaryFile(false).empty()) GTEST_SKIP() << "no DejaVu font installed";
  struct Case {
    const char* what;
    const char* text;
    float w, h;
    bool oneLineFirst;
    int minSize;
    int lines;  // expected lines, 0: more than one
  };
  const Case cases[] = {
      // Two lines at 46 fit this box, one line needs a smaller size: a label takes the smaller.
      {"short label", "Show me", 150, 112, true, 20, 1},
      {"label too long for one line", "Find every difference before the time runs out", 180, 112, true, 20, 0},
      {"paragraph", "Find every difference before the time runs out", 180, 112, false, 10, 0},
      {"one long word", "Leaderboard", 150, 112, false, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* go = Element(c.what, nullptr, 10, 10, c.w, c.h);
    auto* t = go->AddComponent<Text>();
    t->text = c.text;
    t->fontSize = 46;
    t->bestFit = true;
    t->oneLineFirst = c.oneLineFirst;
    t->minSize = c.minSize;
    EventSystem::UpdateCanvases();
    DrawContext::TextPlacement p = DrawContext::PlaceText(*t);
    EXPECT_LE(p.width, c.w);
    EXPECT_LE(p.height, c.h);
    EXPECT_FALSE(p.splitWord);
    int lines = TextRaster::Measure(c.text, p.pixelSize, false, p.wrap).lines;
    if (c.lines > 0)
      EXPECT_EQ(lines, c.lines) << "at " << p.pixelSize << " px";
    else
      EXPECT_GT(lines, 1) << "at " << p.pixelSize << " px";
    EXPECT_GE(p.pixelSize, c.minSize);
    Destroy(go);
  }
}

TEST_F(RenderTest, ScreenshotFileIsAPngOfTheScreenAndHeadlessNeverUploads) {
  SpritePtr sprite = Sprite::FromImage(Solid(4, 4, kRed), "red");
  AddImage("Red", 0, 0, 200, 150, sprite);
  engine.Run(2);  // headless frames draw nothing
  EXPECT_FALSE(Renderer::hasWindow());

  // The process id keeps test runs going on at the same time from writing to the same file.
  auto path = std::filesystem::temp_directory_path() / ("twinpix_shot_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(Renderer::SaveScreenshot(path.string()));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removed before the checks, so a failing ASSERT leaves no file behind.
  std::filesystem::remove(path);
  ImageData img = DecodeImage(bytes);
  ASSERT_EQ(img.width, 200);
  ASSERT_EQ(img.height, 300);
  EXPECT_RGB(img, 100, 50, kRed);
  EXPECT_RGB(img, 100, 250, background);
  // Neither the two frames nor the screenshot made a window texture for the sprite.
  EXPECT_EQ(sprite->texture->gpuHandle, nullptr);

  // A path that cannot be written is reported by the return value.
  EXPECT_FALSE(Renderer::SaveScreenshot("/nonexistent-dir/x.png"));
}

}  // namespace

// Layout and hit test: order, hidden and non-hittable elements, nested canvases, masks.
#include <cmath>

#include "ui_test_fixture.h"

namespace {

class UiHitTest : public UiTest {};

void ExpectNear(const Rect& a, const Rect& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.width, b.width, 1e-4);
  EXPECT_NEAR(a.height, b.height, 1e-4);
}

TEST_F(UiHitTest, OverlappingSiblingsTopmostFirstSkippingWhatTakesNoHits) {
  Image* panel = AddImage("Panel", nullptr, {0, 0, 1080, 1920});
  Image* a = AddImage("A", panel->gameObject(), {100, 100, 300, 300});
  Image* b = AddImage("B", panel->gameObject(), {200, 200, 300, 300});
  auto* label = GameObject::Create("Label", b->gameObject())->AddComponent<Text>();  // no hits by default
  label->transform().Stretch();
  Vector2 overlap{250, 250};

  EXPECT_EQ(Names(EventSystem::RaycastAll(overlap)), "B,A,Panel");
  EXPECT_EQ(Names(EventSystem::RaycastAll({150, 150})), "A,Panel");
  EXPECT_EQ(Names(EventSystem::RaycastAll({-5, 10})), "");

  b->transform().SetAsFirstSibling();  // drawn first now, so under A
  EXPECT_EQ(Names(EventSystem::RaycastAll(overlap)), "A,B,Panel");

  a->gameObject()->SetActive(false);
  EXPECT_EQ(Names(EventSystem::RaycastAll(overlap)), "B,Panel");
  b->raycastTarget = false;
  EXPECT_EQ(Names(EventSystem::RaycastAll(overlap)), "Panel");
  panel->SetEnabled(false);  // disabled graphic: neither drawn nor hit, its children still are
  b->raycastTarget = true;
  EXPECT_EQ(Names(EventSystem::RaycastAll(overlap)), "B");
  canvas_->SetActive(false);
  EXPECT_EQ(Names(EventSystem::RaycastAll(overlap)), "");

  // Depth follows the draw list; alpha 0 is still drawn and hit.
  canvas_->SetActive(true);
  panel->SetEnabled(true);
  a->gameObject()->SetActive(true);
  a->color.a = 0;
  auto draw = EventSystem::DrawList();
  ASSERT_EQ(draw.size(), 4u);
  EXPECT_EQ(draw[0].graphic, panel);
  EXPECT_EQ(draw[1].graphic, b);
  EXPECT_EQ(draw[2].graphic, label);
  EXPECT_EQ(draw[3].graphic, a);
  auto hits = EventSystem::RaycastAll(overlap);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].graphic, a);
  EXPECT_EQ(hits[0].depth, 3);
  EXPECT_GT(hits[0].depth, hits[1].depth);
}

TEST_F(UiHitTest, NestedOverrideCanvasDrawsAndHitsByItsOwnOrder) {
  Image* picture = AddImage("Original", nullptr, {100, 100, 800, 800});
  Image* spot = AddImage("0", picture->gameObject(), {100, 100, 100, 100});
  Image* cover = AddImage("Cover", nullptr, {0, 0, 500, 500});  // later sibling over the spot
  GameObject* popup = Ui::CreateCanvas("Popup", 0.5f, 5);
  Image* sheet = AddImage("Sheet", popup, {0, 0, 300, 300});
  Vector2 p{250, 250};  // inside spot, picture, cover and sheet

  EXPECT_EQ(Names(EventSystem::RaycastAll(p)), "Sheet,Cover,0,Original");

  auto* layer = spot->gameObject()->AddComponent<Canvas>();
  layer->overrideSorting = true;
  layer->sortingOrder = 10;
  // Its own layer, but no hits without a raycaster of its own.
  EXPECT_EQ(Names(EventSystem::RaycastAll(p)), "Sheet,Cover,Original");
  spot->gameObject()->AddComponent<GraphicRaycaster>();
  EXPECT_EQ(Names(EventSystem::RaycastAll(p)), "0,Sheet,Cover,Original");
  EXPECT_EQ(EventSystem::RaycastAll(p)[0].sortingOrder, 10);
  EXPECT_EQ(layer->EffectiveSortingOrder(), 10);

  auto draw = EventSystem::DrawList();
  ASSERT_EQ(draw.size(), 4u);
  EXPECT_EQ(draw[0].graphic, picture);
  EXPECT_EQ(draw[1].graphic, cover);
  EXPECT_EQ(draw[2].graphic, sheet);
  EXPECT_EQ(draw[3].graphic, spot);
  EXPECT_EQ(draw[3].canvas, layer);
  EXPECT_TRUE(draw[3].hittable);

  popup->GetComponent<Canvas>()->sortingOrder = 20;  // a root canvas above order 10
  EXPECT_EQ(Names(EventSystem::RaycastAll(p)), "Sheet,0,Cover,Original");

  layer->overrideSorting = false;  // back into the root canvas's order, still its own hit testing
  EXPECT_EQ(Names(EventSystem::RaycastAll(p)), "Sheet,Cover,0,Original");
  EXPECT_EQ(layer->EffectiveSortingOrder(), 0);
}

TEST_F(UiHitTest, MaskClipsHitsAndDrawingOfAZoomedPicture) {
  GameObject* frame = Element("Frame", nullptr, {100, 1000, 400, 400});
  frame->AddComponent<RectMask2D>();
  auto* picture = GameObject::Create("Original", frame)->AddComponent<Image>();
  picture->transform().Stretch();  // pivot at the centre (300, 1200)
  Image* spot = AddImage("0", picture->gameObject(), {175, 0, 50, 50});
  auto* layer = spot->gameObject()->AddComponent<Canvas>();
  layer->overrideSorting = true;
  layer->sortingOrder = 10;
  spot->gameObject()->AddComponent<GraphicRaycaster>();
  Image* twin = AddImage("Copy", nullptr, {100, 500, 400, 400});

  picture->transform().SetLocalScale({2, 2, 0});
  // Zoomed, the picture spans x -100..700, y 800..1600 and its spot 250..350 x 800..900, over the
  // twin ...
  EXPECT_EQ(TopAt({300, 850}), twin->gameObject());
  EXPECT_EQ(Names(EventSystem::RaycastAll({300, 850})), "Copy");
  // ... but nothing of the frame's content takes hits outside the frame.
  EXPECT_EQ(Names(EventSystem::RaycastAll({650, 950})), "");
  EXPECT_EQ(TopAt({300, 1100}), picture->gameObject());

  auto draw = EventSystem::DrawList();
  ASSERT_EQ(draw.size(), 3u);
  EXPECT_EQ(draw[0].graphic, picture);
  EXPECT_TRUE(draw[0].clipped);
  ExpectNear(draw[0].clipWorld, frame->transform().WorldRect());
  ExpectNear(draw[0].rectWorld, picture->transform().WorldRect());
  EXPECT_EQ(draw[1].graphic, twin);
  EXPECT_FALSE(draw[1].clipped);
  EXPECT_EQ(draw[2].graphic, spot);
  EXPECT_TRUE(draw[2].clipped);
}

TEST_F(UiHitTest, CanvasFollowsScreenScaleAndCamera) {
  struct Case {
    int w, h;
    float match, factor;
  };
  CanvasScaler scaler;
  for (Case c : {Case{1080, 1920, 0.5f, 1}, Case{2160, 3840, 0.3f, 2}, Case{2160, 1920, 0, 2}, Case{2160, 1920, 1, 1},
                 Case{2160, 1920, 0.5f, std::sqrt(2.f)}}) {
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(scaler.ComputeScaleFactor(c.w, c.h), c.factor, 1e-4) << c.w << "x" << c.h << " match " << c.match;
  }

  GameObject* camObj = GameObject::Create("Main Camera");
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 8;
  camObj->transform().SetPosition({3, 4, -10});
  ASSERT_EQ(Camera::main(), cam);
  Screen::SetSize(2160, 3840);
  EventSystem::UpdateCanvases();

  EXPECT_NEAR(canvas_->GetComponent<Canvas>()->scaleFactor(), 2, 1e-5);
  Rect r = canvas_->transform().rect();
  EXPECT_NEAR(r.width, 1080, 1e-3);
  EXPECT_NEAR(r.height, 1920, 1e-3);
  // The canvas covers exactly what the camera sees, centred on it.
  Rect world = canvas_->transform().WorldRect();
  EXPECT_NEAR(world.height, 16, 1e-4);
  EXPECT_NEAR(world.center().x, 3, 1e-4);
  EXPECT_NEAR(world.center().y, 4, 1e-4);
  Vector3 w = cam->ScreenToWorldPoint({2160, 0, 0.5f});
  EXPECT_NEAR(w.x, 3 + 4.5f, 1e-4);
  EXPECT_NEAR(w.y, 4 - 8, 1e-4);
  EXPECT_EQ(w.z, 0.5f);
  Vector2 back = EventSystem::WorldToScreen(w);
  EXPECT_NEAR(back.x, 2160, 1e-2);
  EXPECT_NEAR(back.y, 0, 1e-2);

  // An element placed in canvas units lands at twice the pixels.
  Image* img = AddImage("Img", nullptr, {100, 200, 50, 50});
  EXPECT_EQ(TopAt({250, 450}), img->gameObject());
  EXPECT_EQ(TopAt({190, 450}), nullptr);

  cam->SetEnabled(false);  // back to the default camera at the origin
  EXPECT_NE(Camera::main(), cam);
  EXPECT_NEAR(Camera::main()->ScreenToWorldPoint({1080, 1920, 0}).y, 0, 1e-4);
}

}  // namespace

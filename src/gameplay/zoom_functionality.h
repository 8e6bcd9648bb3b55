#pragma once
// The picture view of a puzzle template: zoom and pan of both pictures together, wrong taps,
// found-spot animation and hints.
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/core/math_types.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

class ZoomFunctionality : public Behaviour {
 public:
  static Ref<ZoomFunctionality> insatnce;

  Vector3 touchStart;
  Vector3 touchDragged;
  float zoomOutMin = 1;
  float zoomOutMax = 2;
  Image* original = nullptr;
  Image* copy = nullptr;
  Transform* originalImageRect = nullptr;
  Transform* copyImageRect = nullptr;
  bool IsDragging = false;
  Vector2 originalSize;
  Vector2 scaledSize;
  std::vector<GameObject*> Original_Hints;
  std::vector<GameObject*> Copy_Hints;
  std::vector<GameObject*> TotalHints;
  Prefab Cross_prefab;
  int wrongClicks = 0;
  bool GameHasStarted = false;
  bool canInteract = true;
  Vector3 clickPosition;
  float TouchTime = 0;
  bool WasDragging = false;
  Vector2 scale;
  Vector2 deltaSize;
  Transform* originalHintParent = nullptr;

  // Mouse-wheel axis per wheel notch.
  static constexpr float kWheelAxisPerNotch = 0.1f;
  // Presses held longer than this become drags.
  static constexpr float kDragAfter = 0.25f;

  ZoomFunctionality();
  void Awake() override;
  void Start() override;
  void Update() override;

  void OnClickPoint(int index_);
  void OnClickPlane();
  void ShowHint();
  void ShowHint_now();
  void ShowGameOVerNow();
  void TurnWhiteHintOff();
  void zoom(float increment);
  void Clamp();

  static std::vector<RaycastResult> GetEventSystemRaycastResults();
  bool IsPointerOverUIElement(const std::vector<RaycastResult>& results) const;
  bool IsPointerOverUIElement() const;

  Coroutine FillImage(Image* img);
  // A tap on a difference found earlier: neither a find nor a wrong tap, only a short pulse of
  // its marks on both pictures.
  void OnClickFoundSpot(int index_);
  Coroutine PulseFound(int index_);
  // The index of the found difference whose spot tops `results`, or -1.
  int FoundSpotAt(const std::vector<RaycastResult>& results) const;
  Coroutine CheckingInteraction();

  // The spot's own drawing layer (added when the view starts), or nullptr.
  static Canvas* SpotLayer(GameObject* spot);

 private:
  static Vector3 PointerWorld();
  // Spot i's drawing layers on either picture, found once at the start: zoom() runs every frame
  // and a component lookup per spot is a run of casts.
  Canvas* CachedLayer(size_t i, bool original) const;
  std::vector<Ref<Canvas>> originalLayers_, copyLayers_;
  bool pressOnPicture_ = false;
  int pressOnFound_ = -1;     // the found difference the press began on, or -1
  std::vector<int> pulsing_;  // differences whose "already found" pulse is running
};

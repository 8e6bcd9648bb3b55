#include "gameplay/zoom_functionality.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/gameplay.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/device/device.h"
#include "platform/storage/prefs.h"
#include "platform/ui/input.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

Ref<ZoomFunctionality> ZoomFunctionality::insatnce;

namespace {
// Clamp that tolerates an empty range (a scale below 1 gives a negative pan limit).
float ClampLoose(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

void PlayEffect(AudioClipPtr Sound_Manager::*clip) {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->*clip);
}

void RestartAnimation(GameObject* go) {
  go->SetActive(false);
  if (Animator* a = go->GetComponent<Animator>()) a->Rebind();
  go->SetActive(true);
}
}  // namespace

ZoomFunctionality::ZoomFunctionality() {
  RegisterHandler("ShowGameOVerNow", [this] { ShowGameOVerNow(); });
  RegisterHandler("ShowHint_now", [this] { ShowHint_now(); });
  RegisterHandler("TurnWhiteHintOff", [this] { TurnWhiteHintOff(); });
}

void ZoomFunctionality::Awake() { insatnce = this; }

void ZoomFunctionality::Start() {
  Time::SetTimeScale(1);
  // Each spot draws and takes hits above its picture.
  for (size_t i = 0; i < Original_Hints.size(); ++i) {
    for (GameObject* spot : {Original_Hints[i], i < Copy_Hints.size() ? Copy_Hints[i] : nullptr}) {
      if (!spot) continue;
      Canvas* layer = spot->GetComponent<Canvas>();
      if (!layer) layer = spot->AddComponent<Canvas>();
      layer->overrideSorting = true;
      layer->sortingOrder = 10;
      if (!spot->GetComponent<GraphicRaycaster>()) spot->AddComponent<GraphicRaycaster>();
    }
  }
  for (auto [hints, layers] : {std::pair{&Original_Hints, &originalLayers_}, std::pair{&Copy_Hints, &copyLayers_}}) {
    layers->clear();
    for (GameObject* spot : *hints) layers->push_back(SpotLayer(spot));
  }
  if (original) originalImageRect = &original->transform();
  if (copy) copyImageRect = &copy->transform();
  if (originalImageRect) originalSize = originalImageRect->rect().size();
  GameHasStarted = true;
  StartCoroutine(CheckingInteraction());
}

Canvas* ZoomFunctionality::SpotLayer(GameObject* spot) { return spot ? spot->GetComponent<Canvas>() : nullptr; }

Canvas* ZoomFunctionality::CachedLayer(size_t i, bool original) const {
  const auto& hints = original ? Original_Hints : Copy_Hints;
  const auto& layers = original ? originalLayers_ : copyLayers_;
  if (i < layers.size())
    if (Canvas* c = layers[i].get()) return c;
  return SpotLayer(hints[i]);
}

Vector3 ZoomFunctionality::PointerWorld() {
  Vector3 m = Input::mousePosition();
  return Camera::main()->ScreenToWorldPoint({m.x, m.y, 0});
}

void ZoomFunctionality::Update() {
  Gameplay* g = Gameplay::instance.get();
  if (g && g->IsGameOVer) return;
  if (g && g->PanelOpen()) {
    // The panel has the input: a press that began before it opened is dropped, not finished.
    pressOnPicture_ = false;
    pressOnFound_ = -1;
    if (Input::GetMouseButtonUp(0)) OnClickPlane();  // only says the level is paused
    IsDragging = false;
    TouchTime = 0;
    return;
  }

  if (Input::GetMouseButtonDown(0)) {
    touchStart = PointerWorld();
    const std::vector<RaycastResult> hits = GetEventSystemRaycastResults();
    pressOnPicture_ = IsPointerOverUIElement(hits);
    // Found before the press: the release that finds a spot is not a tap on a found one.
    pressOnFound_ = FoundSpotAt(hits);
  } else if (Input::GetMouseButton(0)) {
    TouchTime += Time::deltaTime();
    if (TouchTime > kDragAfter) {
      touchDragged = PointerWorld();
      Vector3 d = touchDragged - touchStart;
      for (Transform* t : {originalImageRect, copyImageRect})
        if (t) t->SetPosition(t->position() + d);
      IsDragging = true;
      touchStart = touchDragged;
    }
  } else if (!IsDragging && Input::GetMouseButtonUp(0)) {
    TouchTime = 0;
    if (pressOnFound_ >= 0 && !WasDragging && FoundSpotAt(GetEventSystemRaycastResults()) == pressOnFound_)
      OnClickFoundSpot(pressOnFound_);
    else
      OnClickPlane();
  } else if (IsDragging && Input::GetMouseButtonUp(0)) {
    TouchTime = 0;
    touchDragged = PointerWorld();
    Vector3 d = touchDragged - touchStart;
    for (Transform* t : {originalImageRect, copyImageRect})
      if (t) t->SetLocalPosition(t->localPosition() + d);
    IsDragging = false;
  }

  // Touches still on the glass (a lifted finger is reported once more as ended).
  std::vector<Touch> down;
  for (int i = 0; i < Input::touchCount(); ++i) {
    Touch t = Input::GetTouch(i);
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) down.push_back(t);
  }
  if (down.size() == 2) {
    WasDragging = true;
    Vector2 a = down[0].position, b = down[1].position;
    Vector2 aPrev = a - down[0].deltaPosition, bPrev = b - down[1].deltaPosition;
    zoom(((a - b).Magnitude() - (aPrev - bPrev).Magnitude()) * 0.01f);
  }
  if (down.empty()) WasDragging = false;

  zoom(Input::mouseScrollDelta().y * kWheelAxisPerNotch);
  Clamp();
}

void ZoomFunctionality::zoom(float increment) {
  for (size_t i = 0; i < Original_Hints.size(); ++i) {
    Image* img = Original_Hints[i] ? Original_Hints[i]->GetComponent<Image>() : nullptr;
    if (!img || img->color.a != 1.f) continue;
    if (Canvas* c = CachedLayer(i, true)) c->overrideSorting = false;
    if (i < Copy_Hints.size())
      if (Canvas* c = CachedLayer(i, false)) c->overrideSorting = false;
  }
  if (!original || !copy) return;
  Vector3 s = original->transform().localScale();
  scale = {ClampLoose(s.x + increment, zoomOutMin, zoomOutMax), ClampLoose(s.y + increment, zoomOutMin, zoomOutMax)};
  original->transform().SetLocalScale({scale.x, scale.y, 0});
  copy->transform().SetLocalScale({scale.x, scale.y, 0});
}

void ZoomFunctionality::Clamp() {
  if (!originalImageRect || !copyImageRect) return;
  Vector3 s = originalImageRect->localScale();
  scaledSize = {originalSize.x * s.x, originalSize.y * s.y};
  deltaSize = (scaledSize - originalSize) * 0.5f;
  Vector3 p = originalImageRect->localPosition();
  float x = ClampLoose(p.x, -deltaSize.x, deltaSize.x);
  float y = ClampLoose(p.y, -deltaSize.y, deltaSize.y);
  originalImageRect->SetLocalPosition({x, y, 0});
  copyImageRect->SetLocalPosition({x, y, 0});
}

std::vector<RaycastResult> ZoomFunctionality::GetEventSystemRaycastResults() {
  return EventSystem::RaycastAll(Input::mousePosition().xy());
}

bool ZoomFunctionality::IsPointerOverUIElement(const std::vector<RaycastResult>& results) const {
  if (results.empty()) return false;
  GameObject* top = results.front().gameObject;
  if (!top || top->layer() != Layers::NameToLayer("UI")) return false;
  return (original && top == original->gameObject()) || (copy && top == copy->gameObject());
}

bool ZoomFunctionality::IsPointerOverUIElement() const { return IsPointerOverUIElement(GetEventSystemRaycastResults()); }

void ZoomFunctionality::OnClickPlane() {
  if (!canInteract) {
    Log::Warning("-------------------GAMEPLAY INACTVIE");
    return;
  }
  // A release over a picture whose press began elsewhere (the close button of an ad or panel
  // that went away under the finger) is not a tap on the picture.
  if (WasDragging || !pressOnPicture_ || !IsPointerOverUIElement()) return;
  Gameplay* g = Gameplay::instance.get();
  if (g && g->relaxed) {  // a miss is shown, but costs nothing
    PlayEffect(&Sound_Manager::lifelost);
    if (Cross_prefab) {
      Vector3 w = PointerWorld();
      Instantiate(Cross_prefab, Vector3{w.x, w.y, 0}, transform().parent());
    }
    Log::Info("wrong click, relaxed");
    return;
  }
  wrongClicks += 1;
  if (PlayerPrefs::GetInt(PrefKeys::Vib, 0) == 1) Device::Vibrate();
  PlayEffect(&Sound_Manager::lifelost);
  if (Cross_prefab) {
    Vector3 w = PointerWorld();
    Instantiate(Cross_prefab, Vector3{w.x, w.y, 0}, transform().parent());
  }
  if (g) g->UpdateLives(-1);
  Log::Info("wrong clicks" + std::to_string(wrongClicks));
  if (wrongClicks >= 3) {
    if (g) g->IsGameOVer = true;
    Invoke("ShowGameOVerNow", 0.35f);
  }
}

void ZoomFunctionality::ShowGameOVerNow() {
  if (Gameplay* g = Gameplay::instance.get()) g->ShowGameOVer(false);
}

void ZoomFunctionality::OnClickPoint(int index_) {
  clickPosition = PointerWorld();
  if (index_ < 0 || index_ >= static_cast<int>(Original_Hints.size()) || index_ >= static_cast<int>(Copy_Hints.size()))
    return;
  GameObject* o = Original_Hints[index_];
  GameObject* c = Copy_Hints[index_];
  for (GameObject* spot : {o, c})
    if (Button* b = spot->GetComponent<Button>()) b->SetEnabled(false);
  if (Gameplay* g = Gameplay::instance.get()) g->ShowParticle(clickPosition);
  for (GameObject* spot : {o, c})
    if (Image* img = spot->GetComponent<Image>()) StartCoroutine(FillImage(img));
  std::erase(TotalHints, o);
}

int ZoomFunctionality::FoundSpotAt(const std::vector<RaycastResult>& results) const {
  Gameplay* g = Gameplay::instance.get();
  if (results.empty() || !g) return -1;
  GameObject* top = results.front().gameObject;
  for (const auto* hints : {&Original_Hints, &Copy_Hints}) {
    auto it = std::find(hints->begin(), hints->end(), top);
    if (it == hints->end()) continue;
    const int index = static_cast<int>(it - hints->begin());
    const bool found = std::find(g->HintsFoundSoFar.begin(), g->HintsFoundSoFar.end(), (*it)->name()) !=
                       g->HintsFoundSoFar.end();
    return found ? index : -1;
  }
  return -1;
}

void ZoomFunctionality::OnClickFoundSpot(int index_) {
  if (!canInteract) return;
  Log::Info("already found " + std::to_string(index_));
  if (std::find(pulsing_.begin(), pulsing_.end(), index_) != pulsing_.end()) return;
  StartCoroutine(PulseFound(index_));
}

Coroutine ZoomFunctionality::PulseFound(int index_) {
  pulsing_.push_back(index_);
  std::vector<Ref<GameObject>> spots;
  for (const auto* hints : {&Original_Hints, &Copy_Hints})
    if (index_ >= 0 && index_ < static_cast<int>(hints->size())) spots.emplace_back((*hints)[index_]);
  constexpr float kLength = 0.3f, kGrow = 0.2f;
  for (float t = 0; t < kLength; t += Time::unscaledDeltaTime()) {
    const float s = 1 + kGrow * std::sin(t / kLength * 3.14159265f);
    for (const Ref<GameObject>& spot : spots)
      if (GameObject* go = spot.get()) go->transform().SetLocalScale({s, s, 1});
    co_await NextFrame();
  }
  for (const Ref<GameObject>& spot : spots)
    if (GameObject* go = spot.get()) go->transform().SetLocalScale({1, 1, 1});
  std::erase(pulsing_, index_);
}

Coroutine ZoomFunctionality::FillImage(Image* img) {
  float t = 0;
  while (img->fillAmount < 0.999f) {
    t += Time::unscaledDeltaTime();
    img->fillAmount = Mathf::Clamp01(t);
    co_await NextFrame();
  }
  co_await NextFrame();
}

Coroutine ZoomFunctionality::CheckingInteraction() {
  while (true) {
    Gameplay* g = Gameplay::instance.get();
    bool blocked = (g && (g->IsGameOVer || g->IsSetting)) || PlayerPrefs::GetInt(PrefKeys::PreviewOnly, 0) != 0;
    if (blocked) {
      canInteract = false;
      co_await WaitForSecondsRealtime(1);
      co_await NextFrame();
    } else {
      canInteract = true;
      co_await NextFrame();
    }
  }
}

void ZoomFunctionality::ShowHint() {
  Log::Info("here");
  if (original) original->transform().SetLocalScale({1, 1, 1});
  if (copy) copy->transform().SetLocalScale({1, 1, 1});
  PlayEffect(&Sound_Manager::HintUse);
  Invoke("ShowHint_now", 0.25f);
}

void ZoomFunctionality::ShowHint_now() {
  if (TotalHints.empty()) {
    Log::Info("returning");
    return;
  }
  GameObject* target = TotalHints[Random::Range(0, static_cast<int>(TotalHints.size()))];
  auto it = std::find(Original_Hints.begin(), Original_Hints.end(), target);
  int i = it == Original_Hints.end() ? 0 : static_cast<int>(it - Original_Hints.begin());
  Log::Info("indexnum " + std::to_string(i));
  Gameplay* g = Gameplay::instance.get();
  if (!g) return;
  g->PlayHintAudio();
  Transform* frameOriginal = transform().GetChild(0);
  Transform* frameCopy = transform().GetChild(1);
  if (GameObject* ring = g->WhiteHint) {
    ring->transform().SetPosition(target->transform().position());
    originalHintParent = ring->transform().parent();
    ring->transform().SetParent(frameOriginal);
    RestartAnimation(ring);
  }
  if (GameObject* ring = g->WhiteHint_2; ring && i < static_cast<int>(Copy_Hints.size())) {
    Vector3 w = Copy_Hints[i]->transform().position();
    ring->transform().SetPosition({w.x, w.y, 0});
    ring->transform().SetParent(frameCopy);
    RestartAnimation(ring);
  }
  CancelInvoke("TurnWhiteHintOff");
  Invoke("TurnWhiteHintOff", 3);
}

void ZoomFunctionality::TurnWhiteHintOff() {
  Log::Info("here");
  Gameplay* g = Gameplay::instance.get();
  if (!g) return;
  for (GameObject* ring : {g->WhiteHint, g->WhiteHint_2}) {
    if (!ring) continue;
    ring->SetActive(false);
    if (originalHintParent) ring->transform().SetParent(originalHintParent);
  }
}

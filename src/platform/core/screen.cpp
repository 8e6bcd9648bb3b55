/*
 * Holds the screen size and the list of enabled cameras, and converts between pixels and world
 * units. Cameras join the list in OnEnable and leave it in OnDisable or on destruction; main()
 * picks from it and walks the object tree only when several are enabled. Both conversions read the
 * current size and camera position on each call, so nothing needs refreshing after SetSize.
 */
#include "platform/core/screen.h"

#include <algorithm>
#include <vector>

namespace {
int g_width = 1080;
int g_height = 1920;

// Enabled cameras in the order they were enabled; main() is asked every frame, so it must not
// walk the whole object tree.
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cams;
  return cams;
}

Camera* DefaultCamera() {
  static Camera* cam = new Camera();  // never attached, never destroyed
  return cam;
}

// Hierarchy position of a camera, for choosing among several like a tree walk would.
bool FirstInTree(GameObject* go, const std::vector<Camera*>& cams, Camera*& found) {
  // An inactive object hides its whole branch, so cameras below it are not considered.
  if (!go->activeSelf() || go->destroyPending()) return false;
  for (auto& c : go->components())
    for (Camera* cam : cams)
      if (c.get() == cam) { found = cam; return true; }
  for (auto& ch : go->children())
    if (FirstInTree(ch.get(), cams, found)) return true;
  return false;
}
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int w, int h) {
  // At least one pixel each way: WorldUnitsPerPixel divides by the height.
  g_width = std::max(1, w);
  g_height = std::max(1, h);
}

Camera* Camera::main() {
  auto& cams = Enabled();
  if (cams.empty()) return DefaultCamera();
  if (cams.size() == 1) return cams.front();
  Camera* found = nullptr;
  for (GameObject* root : LoadedRootObjects())
    if (FirstInTree(root, cams, found)) return found;
  return cams.front();
}

void Camera::OnEnable() {
  auto& cams = Enabled();
  if (std::find(cams.begin(), cams.end(), this) == cams.end()) cams.push_back(this);
}

void Camera::OnDisable() { std::erase(Enabled(), this); }

// A camera destroyed while still listed would leave main() a dangling pointer.
Camera::~Camera() { std::erase(Enabled(), this); }

Vector3 Camera::Position() const { return gameObject() ? transform().position() : Vector3{}; }

float Camera::WorldUnitsPerPixel() const { return 2.f * orthographicSize / static_cast<float>(Screen::height()); }

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  float u = WorldUnitsPerPixel();
  Vector3 c = Position();
  // The screen centre maps to the camera position. At 1080x1920 and size 5, x = 1080 lies 540 * 10
  // / 1920 = 2.8125 units right of it.
  return {c.x + (screen.x - Screen::width() * 0.5f) * u, c.y + (screen.y - Screen::height() * 0.5f) * u, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  float u = WorldUnitsPerPixel();
  Vector3 c = Position();
  return {(world.x - c.x) / u + Screen::width() * 0.5f, (world.y - c.y) / u + Screen::height() * 0.5f, world.z};
}

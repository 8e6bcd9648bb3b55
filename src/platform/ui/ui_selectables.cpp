// Input fields and drop-downs (buttons need nothing beyond their event: the event system clicks them).
#include <algorithm>

#include "platform/ui/input.h"
#include "platform/ui/ui.h"

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int CodePoints(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += IsContinuation(c) ? 0 : 1;
  return n;
}

void PopCodePoint(std::string& s) {
  while (!s.empty() && IsContinuation(static_cast<unsigned char>(s.back()))) s.pop_back();
  if (!s.empty()) s.pop_back();
}

// Cuts to at most `limit` code points (0 = no limit).
void Truncate(std::string& s, int limit) {
  if (limit <= 0) return;
  int n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
    if (n++ == limit) {
      s.resize(i);
      return;
    }
  }
}
}  // namespace

// ---------------------------------------------------------------- InputField

void InputField::ActivateInputField() {
  if (!gameObject() || destroyPending()) return;
  focused_ = true;
  EventSystem::SetSelected(gameObject());
  Refresh();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  focused_ = false;
  Refresh();
  onEndEdit.Invoke(text);
}

void InputField::SetTextWithoutNotify(const std::string& t) {
  text = t;
  Truncate(text, characterLimit);
  Refresh();
}

void InputField::Insert(const std::string& cp) {
  if (characterLimit > 0 && CodePoints(text) >= characterLimit) return;
  text += cp;
  onValueChanged.Invoke(text);
}

void InputField::Backspace() {
  if (text.empty()) return;
  PopCodePoint(text);
  onValueChanged.Invoke(text);
}

void InputField::Update() {
  if (focused_ && !interactable) DeactivateInputField();
  if (focused_) {
    const std::string& typed = Input::inputString();
    for (size_t i = 0; i < typed.size() && focused_;) {
      size_t j = i + 1;
      while (j < typed.size() && IsContinuation(static_cast<unsigned char>(typed[j]))) ++j;
      unsigned char c = static_cast<unsigned char>(typed[i]);
      if (c == '\b') {
        Backspace();
      } else if (c == '\n' || c == '\r') {
        DeactivateInputField();
      } else if (c >= 0x20 && c != 0x7F) {
        Insert(typed.substr(i, j - i));
      }
      i = j;
    }
    if (focused_ && Input::GetKeyDown("Backspace")) Backspace();
    if (focused_ && (Input::GetKeyDown("Return") || Input::GetKeyDown("Keypad Enter"))) DeactivateInputField();
  }
  Refresh();
}

void InputField::OnDisable() {
  focused_ = false;
  if (caret && !caret->destroyPending()) caret->SetActive(false);
}

void InputField::Refresh() {
  if (textComponent && textComponent->text != text) textComponent->text = text;
  if (placeholder && placeholder->enabled() != text.empty()) placeholder->SetEnabled(text.empty());
  if (caret && !caret->destroyPending() && caret->activeSelf() != focused_) caret->SetActive(focused_);
}

// ---------------------------------------------------------------- Dropdown

namespace {
int ClampValue(int v, size_t n) { return n == 0 ? 0 : std::clamp(v, 0, static_cast<int>(n) - 1); }

// A full-size or placed child of the list with its own drawing layer above everything.
void OwnLayer(GameObject* go, int order) {
  auto* c = go->AddComponent<Canvas>();
  c->overrideSorting = true;
  c->sortingOrder = order;
  go->AddComponent<GraphicRaycaster>();
}
}  // namespace

void Dropdown::SetValue(int v) {
  int c = ClampValue(v, options.size());
  if (c == value_) return;
  value_ = c;
  RefreshShownValue();
  onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int v) {
  value_ = ClampValue(v, options.size());
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  if (!captionText) return;
  bool valid = value_ >= 0 && value_ < static_cast<int>(options.size());
  captionText->text = valid ? options[value_].text : std::string();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::Show() {
  if (shown_ || !isActiveAndEnabled()) return;
  Canvas* own = gameObject()->GetComponentInParent<Canvas>();
  if (!own) return;
  Canvas* root = own->rootCanvas();
  EventSystem::UpdateCanvases();
  Transform& rt = root->transform();

  // The dropdown's rectangle in the root canvas's units.
  Vector2 mn, mx;
  transform().GetWorldCorners(mn, mx);
  Vector3 lmin = rt.InverseTransformPoint({mn.x, mn.y, 0});
  Vector3 lmax = rt.InverseTransformPoint({mx.x, mx.y, 0});
  float itemH = lmax.y - lmin.y > 1 ? lmax.y - lmin.y : 60;
  float width = lmax.x - lmin.x > 1 ? lmax.x - lmin.x : 400;
  Rect cr = rt.rect();
  int n = static_cast<int>(options.size());
  float want = std::max(1, n) * itemH;
  float below = lmin.y - cr.yMin(), above = cr.yMax() - lmax.y;
  bool downwards = below >= want || below >= above;
  float height = std::min(want, std::max(downwards ? below : above, itemH));

  // A transparent blocker over the whole screen closes the list on a tap elsewhere.
  GameObject* blocker = GameObject::Create("Blocker", &rt);
  blocker->transform().Stretch();
  OwnLayer(blocker, 29999);
  blocker->AddComponent<Image>()->color = Color::Clear();
  auto* closeButton = blocker->AddComponent<Button>();
  closeButton->transition = Selectable::Transition::None;
  closeButton->onClick.AddListener([this] { Hide(); }, this);

  GameObject* list = GameObject::Create("Dropdown List", &rt);
  Transform& lt = list->transform();
  lt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  lt.SetPivot({0.5f, downwards ? 1.f : 0.f});
  lt.SetSizeDelta({width, height});
  lt.SetAnchoredPosition({(lmin.x + lmax.x) / 2, downwards ? lmin.y : lmax.y});
  OwnLayer(list, 30000);
  list->AddComponent<Image>()->color = Color::Hex(0xF2F2F2);
  list->AddComponent<RectMask2D>();
  auto* scroll = list->AddComponent<ScrollRect>();

  GameObject* content = GameObject::Create("Content", list);
  Transform& ct = content->transform();
  ct.SetAnchors({0, 1}, {1, 1});
  ct.SetPivot({0.5f, 1});
  ct.SetSizeDelta({0, n * itemH});
  ct.SetAnchoredPosition({0, 0});
  scroll->content = &ct;
  scroll->viewport = &lt;

  int fontSize = captionText ? captionText->fontSize : 40;
  for (int i = 0; i < n; ++i) {
    GameObject* item = GameObject::Create("Item " + std::to_string(i) + ": " + options[i].text, content);
    Transform& it = item->transform();
    it.SetAnchors({0, 1}, {1, 1});
    it.SetPivot({0.5f, 1});
    it.SetSizeDelta({0, itemH});
    it.SetAnchoredPosition({0, -i * itemH});
    auto* bg = item->AddComponent<Image>();
    bg->color = i == value_ ? Color::Hex(0xD8D8D8) : Color::White();
    auto* b = item->AddComponent<Button>();
    b->onClick.AddListener(
        [this, i] {
          SetValue(i);
          Hide();
        },
        this);
    GameObject* label = GameObject::Create("Item Label", item);
    label->transform().Stretch(20, 0, 20, 0);
    auto* t = label->AddComponent<Text>();
    t->text = options[i].text;
    t->fontSize = fontSize;
    t->color = Color::Black();
    t->alignment = TextAnchor::MiddleLeft;
    t->wrap = false;
  }
  // Open at the chosen entry.
  if (want > height && n > 1) {
    float y = 1.f - Mathf::Clamp01(value_ * itemH / (want - height));
    scroll->SetVerticalNormalizedPosition(y);
  }

  list_ = list;
  listRef_ = list;
  blockerRef_ = blocker;
  templateList = &lt;
  shown_ = true;
}

void Dropdown::Hide() {
  for (Ref<GameObject>* r : {&listRef_, &blockerRef_}) {
    if (GameObject* g = r->get(); g && !g->destroyPending()) {
      g->SetActive(false);
      Destroy(g);
    }
    *r = nullptr;
  }
  list_ = nullptr;
  templateList = nullptr;
  shown_ = false;
}

void Dropdown::OnDisable() {
  if (shown_) Hide();
}

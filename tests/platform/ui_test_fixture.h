#pragma once
// An engine with the interface installed and one root canvas at scale 1 (canvas units are screen
// pixels, origin bottom-left), plus helpers to place elements by screen rectangle and to tap.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/screen.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(1080, 1920);
    engine_ = std::make_unique<Engine>();
    Ui::Install();
    canvas_ = Ui::CreateCanvas("Canvas", 0.5f, 0);
  }
  void TearDown() override {
    Ui::Uninstall();
    engine_.reset();
    InputQueue::Reset();
    Screen::SetSize(1080, 1920);
  }

  // An element covering the screen rectangle (x, y, w, h) when its parent is the canvas.
  GameObject* Element(const std::string& name, GameObject* parent, Rect r) {
    GameObject* go = GameObject::Create(name, parent ? parent : canvas_);
    go->transform().Place({0, 0}, r.size(), {r.x, r.y});
    return go;
  }
  Image* AddImage(const std::string& name, GameObject* parent, Rect r) {
    return Element(name, parent, r)->AddComponent<Image>();
  }
  void Frames(int n = 1) { engine_->Run(n); }
  void Tap(Vector2 p) {
    InputQueue::MouseDown(p);
    InputQueue::MouseUp(p);
    Frames(2);
  }
  static GameObject* TopAt(Vector2 p) {
    auto hits = EventSystem::RaycastAll(p);
    return hits.empty() ? nullptr : hits.front().gameObject;
  }
  static std::string Names(const std::vector<RaycastResult>& hits) {
    std::string s;
    for (auto& h : hits) s += (s.empty() ? "" : ",") + h.gameObject->name();
    return s;
  }

  std::unique_ptr<Engine> engine_;
  GameObject* canvas_ = nullptr;
};

// The object model, frame loop, routines, delayed calls and screens.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"

namespace {

std::vector<std::string> g_calls;

class Probe : public Behaviour {
 public:
  std::string tag;
  void Awake() override { g_calls.push_back(tag + ".Awake"); }
  void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
  void Start() override { g_calls.push_back(tag + ".Start"); }
  void Update() override { if (logUpdates) g_calls.push_back(tag + ".Update"); }
  void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
  void OnApplicationQuit() override { g_calls.push_back(tag + ".Quit"); }
  void OnApplicationPause(bool p) override { g_calls.push_back(tag + (p ? ".Pause" : ".Resume")); }
  bool logUpdates = false;
};

class Single : public Behaviour {
 public:
  static Ref<Single> instance;
  void Awake() override { instance = this; }
};
Ref<Single> Single::instance;

Probe* MakeProbe(const std::string& name, Transform* parent = nullptr) {
  auto* go = GameObject::Create(name, parent);
  auto* p = go->AddComponent<Probe>();
  p->tag = name;
  return p;
}

struct EngineTest : ::testing::Test {
  Engine engine;
  void SetUp() override { g_calls.clear(); }
  void Tick(int n = 1, double dt = 0.02) { engine.Run(n, dt); }
};

TEST_F(EngineTest, LifecycleAcrossScreenChangeAndSurvivors) {
  SceneManager::Register("A", 0, [](Scene&) {
    auto* keep = MakeProbe("keep");
    SceneManager::DontDestroyOnLoad(keep->gameObject());
    MakeProbe("a");
  });
  SceneManager::Register("B", 1, [](Scene&) { MakeProbe("b"); });
  SceneManager::LoadScene("A");
  Tick();  // the load happens at the end of the frame
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
  // Awake/OnEnable run once the builder is done, Start before the next frame's Update.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"keep.Awake", "keep.OnEnable", "a.Awake", "a.OnEnable"}));
  g_calls.clear();
  Tick();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"keep.Start", "a.Start"}));
  g_calls.clear();
  SceneManager::LoadScene("B");
  Tick();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy", "b.Awake", "b.OnEnable"}));
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
  ASSERT_NE(FindObjectOfType<Probe>(), nullptr);
  g_calls.clear();
  engine.Shutdown();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"keep.Quit", "b.Quit"}));
}

// The frame loop calls only the hooks a class has, however it came by them; a hook switched off
// during a frame's Update is not called later in that frame.
class PrivateHooks : public Behaviour {
 public:
  int fixed = 0, updates = 0, late = 0;
  GameObject* hideInUpdate = nullptr;

 private:
  void FixedUpdate() override { ++fixed; }
  void Update() override {
    ++updates;
    if (hideInUpdate) hideInUpdate->SetActive(false);
  }
  void LateUpdate() override { ++late; }
};
class InheritsHooks : public PrivateHooks {};
class NoHooks : public Behaviour {
 public:
  void Start() override { g_calls.push_back("NoHooks.Start"); }
};

TEST_F(EngineTest, FrameHooksRunWhereverTheClassDeclaresThem) {
  auto* own = GameObject::Create("own")->AddComponent<PrivateHooks>();
  auto* inherited = GameObject::Create("inherited")->AddComponent<InheritsHooks>();
  GameObject::Create("none")->AddComponent<NoHooks>();
  GameObject* hidden = GameObject::Create("hidden");
  auto* late = hidden->AddComponent<PrivateHooks>();
  own->hideInUpdate = hidden;
  Tick(2, 0.02);  // made outside a screen build: started in the first frame; one fixed step a frame
  for (PrivateHooks* h : {static_cast<PrivateHooks*>(own), static_cast<PrivateHooks*>(inherited)}) {
    EXPECT_EQ(h->fixed, 2);
    EXPECT_EQ(h->updates, 2);
    EXPECT_EQ(h->late, 2);
  }
  EXPECT_EQ(g_calls, std::vector<std::string>{"NoHooks.Start"});
  // Hidden by an earlier behaviour's Update in the first frame, after that frame's fixed step.
  EXPECT_EQ(late->fixed, 1);
  EXPECT_EQ(late->updates, 0);
  EXPECT_EQ(late->late, 0);
}

TEST_F(EngineTest, UnknownScreenLogsAndStays) {
  SceneManager::Register("A", 0, [](Scene&) { MakeProbe("a"); });
  SceneManager::LoadScene("A");
  Tick();
  LogCapture log;
  SceneManager::LoadScene("Nowhere");
  SceneManager::LoadScene(7);
  Tick();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
  EXPECT_EQ(SceneManager::lastRequested(), "7");
  EXPECT_TRUE(log.Contains("Nowhere"));
  EXPECT_TRUE(log.Contains("build index 7"));
  SceneManager::LoadScene(0);
  Tick();
  EXPECT_EQ(SceneManager::lastRequested(), "A");
}

TEST_F(EngineTest, FirstScreenHookRunsOnce) {
  int hooks = 0;
  SceneManager::SetFirstScreenHook([&] { ++hooks; });
  SceneManager::Register("A", 0, [](Scene&) {});
  SceneManager::LoadScene("A");
  Tick();
  SceneManager::LoadScene("A");
  Tick();
  EXPECT_EQ(hooks, 1);
}

TEST_F(EngineTest, AsyncLoadHeldAtNinetyPercent) {
  SceneManager::Register("A", 0, [](Scene&) {});
  SceneManager::Register("B", 1, [](Scene&) { MakeProbe("b"); });
  SceneManager::LoadScene("A");
  Tick();
  auto op = SceneManager::LoadSceneAsync("B");
  op->allowSceneActivation = false;
  Tick(10);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
  op->allowSceneActivation = true;
  Tick();
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
}

TEST_F(EngineTest, DestroyedInstanceReadsNullAndDestructionIsDeferred) {
  auto* go = GameObject::Create("single");
  go->AddComponent<Single>();
  ASSERT_TRUE(Single::instance);
  Destroy(go);
  EXPECT_TRUE(Single::instance);  // still there until the frame ends
  Tick();
  EXPECT_FALSE(Single::instance);
  EXPECT_TRUE(Single::instance.stale());
  Ref<Single> never;
  EXPECT_FALSE(never.stale());
}

TEST_F(EngineTest, InactiveObjectsWakeWhenActivated) {
  auto* parent = GameObject::Create("parent");
  parent->SetActive(false);
  auto* p = MakeProbe("child", &parent->transform());
  Tick();
  EXPECT_TRUE(g_calls.empty());
  parent->SetActive(true);
  Tick();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"child.Awake", "child.OnEnable", "child.Start"}));
  g_calls.clear();
  p->SetEnabled(false);
  p->SetEnabled(true);
  parent->SetActive(false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"child.OnDisable", "child.OnEnable", "child.OnDisable"}));
}

// Counts its live copies; a copy made from anything but a live one shows a wrong value.
struct Counted {
  static constexpr int kValue = 0x5eed;
  static inline int live = 0;
  int value = kValue;
  Counted() { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  Counted(Counted&& o) noexcept : value(o.value) { ++live; }
  ~Counted() {
    --live;
    value = -1;
  }
};

class Timed : public Behaviour {
 public:
  std::vector<std::string> marks;
  Coroutine Game(double s) {
    co_await WaitForSeconds(s);
    marks.push_back("game");
  }
  Coroutine Real(double s) {
    co_await WaitForSecondsRealtime(s);
    marks.push_back("real");
  }
  Coroutine Frames() {
    marks.push_back("f0");
    co_await NextFrame();
    marks.push_back("f1");
    co_await WaitForEndOfFrame();
    marks.push_back("eof");
    co_await WaitForFixedUpdate();
    marks.push_back("fixed");
  }
  Coroutine Until(bool* flag) {
    co_await WaitUntil([flag] { return *flag; });
    marks.push_back("until");
  }
  // Captures that must be copied and destroyed: the kind a compiler can get wrong in a co_await.
  Coroutine UntilCounted(bool* flag, Counted kept) {
    co_await WaitUntil([flag, kept, name = std::string(40, 'n')] {
      return *flag && kept.value == Counted::kValue && name.size() == 40;
    });
    marks.push_back("until " + std::to_string(kept.value));
  }
  Coroutine SelfStop() {
    StopAllCoroutines();  // stops this routine too, after its next wait
    marks.push_back("after-stop");
    co_await NextFrame();
    marks.push_back("never");
  }
};

TEST_F(EngineTest, RoutinesFollowGameAndRealTime) {
  auto* t = GameObject::Create("t")->AddComponent<Timed>();
  Time::SetTimeScale(0);
  t->StartCoroutine(t->Game(1.0));
  t->StartCoroutine(t->Real(1.0));
  Tick(60, 0.02);  // 1.2 s of real time, no game time
  EXPECT_EQ(t->marks, (std::vector<std::string>{"real"}));
  Time::SetTimeScale(1);
  Tick(49, 0.02);
  EXPECT_EQ(t->marks.size(), 1u);
  Tick(2, 0.02);
  EXPECT_EQ(t->marks, (std::vector<std::string>{"real", "game"}));
}

TEST_F(EngineTest, RoutineWaitKinds) {
  auto* t = GameObject::Create("t")->AddComponent<Timed>();
  bool flag = false;
  t->StartCoroutine(t->Frames());
  t->StartCoroutine(t->Until(&flag));
  EXPECT_EQ(t->marks, (std::vector<std::string>{"f0"}));  // runs at once to its first wait
  Tick(1, 0.01);  // no fixed step yet at 0.01 s
  EXPECT_EQ(t->marks, (std::vector<std::string>{"f0", "f1", "eof"}));
  Tick(1, 0.01);
  EXPECT_EQ(t->marks.back(), "fixed");
  flag = true;
  Tick();
  EXPECT_EQ(t->marks.back(), "until");
}

// A lambda temporary in `co_await WaitUntil(...)` keeps its captures whole: each copy is made from
// a live one and destroyed once, whether the routine finishes or is stopped while it waits.
TEST_F(EngineTest, WaitUntilKeepsItsCapturesWhole) {
  bool flag = false;
  auto* t = GameObject::Create("t")->AddComponent<Timed>();
  t->StartCoroutine(t->UntilCounted(&flag, Counted()));
  auto* stopped = GameObject::Create("stopped")->AddComponent<Timed>();
  stopped->StartCoroutine(stopped->UntilCounted(&flag, Counted()));
  Tick(2);
  EXPECT_TRUE(t->marks.empty());
  Destroy(stopped->gameObject());
  Tick();
  flag = true;
  Tick();
  EXPECT_EQ(t->marks, (std::vector<std::string>{"until " + std::to_string(Counted::kValue)}));
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(EngineTest, RoutinesStopWithOwnerAndOnRequest) {
  auto* go = GameObject::Create("t");
  auto* t = go->AddComponent<Timed>();
  t->StartCoroutine(t->SelfStop());
  Tick(3);
  EXPECT_EQ(t->marks, (std::vector<std::string>{"after-stop"}));

  auto* t2 = GameObject::Create("t2")->AddComponent<Timed>();
  t2->StartCoroutine(t2->Game(0.1));
  t2->StopAllCoroutines();
  auto* go3 = GameObject::Create("t3");
  auto* t3 = go3->AddComponent<Timed>();
  t3->StartCoroutine(t3->Game(0.1));
  Destroy(go3);
  Tick(20);
  EXPECT_TRUE(t2->marks.empty());
}

class Caller : public Behaviour {
 public:
  int fired = 0;
  Caller() { RegisterHandler("Fire", [this] { ++fired; }); }
};

TEST_F(EngineTest, DelayedCallsRunByNameAndCancel) {
  auto* c = GameObject::Create("c")->AddComponent<Caller>();
  c->Invoke("Fire", 0.5f);
  EXPECT_TRUE(c->IsInvoking("Fire"));
  Tick(24, 0.02);
  EXPECT_EQ(c->fired, 0);
  Tick(2, 0.02);
  EXPECT_EQ(c->fired, 1);
  c->Invoke("Fire", 0.1f);
  c->CancelInvoke("Fire");
  Tick(20);
  EXPECT_EQ(c->fired, 1);
  LogCapture log;
  c->Invoke("Missing", 0);
  Tick();
  EXPECT_TRUE(log.Contains("Missing"));
}

TEST_F(EngineTest, EventsSkipDestroyedSubscribersAndSurviveThrowingHandlers) {
  Event ev;
  int a = 0, b = 0;
  auto* owner = GameObject::Create("owner");
  ev.AddListener([&] { ++a; }, owner);
  ev.AddListener([] { throw std::runtime_error("boom"); });
  auto id = ev.AddListener([&] { ++b; });
  LogCapture log;
  ev.Invoke();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(log.Contains("boom"));
  Destroy(owner);
  Tick();
  ev.RemoveListener(id);
  ev.Invoke();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

TEST_F(EngineTest, PauseAndForeground) {
  MakeProbe("p");
  Tick();
  g_calls.clear();
  engine.SetForeground(false);
  engine.SetForeground(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Pause", "p.Resume"}));
  float before = Time::time();
  engine.SetGamePaused(true);
  Tick(10);
  EXPECT_FLOAT_EQ(Time::time(), before);
  engine.SetGamePaused(false);
  Tick();
  EXPECT_GT(Time::time(), before);
}

TEST_F(EngineTest, RectLayoutAndWorldPositions) {
  auto* root = GameObject::Create("root");
  root->transform().SetIsRect(true);
  root->transform().SetRootSize({1000, 2000});
  auto* child = GameObject::Create("child", &root->transform());
  child->transform().Place({0, 1}, {100, 50}, {10, -20});  // top-left corner
  Rect r = child->transform().WorldRect();
  EXPECT_FLOAT_EQ(r.x, -500 + 10);
  EXPECT_FLOAT_EQ(r.yMax(), 1000 - 20);
  auto* fill = GameObject::Create("fill", &root->transform());
  fill->transform().Stretch(10, 20, 30, 40);
  Rect f = fill->transform().WorldRect();
  EXPECT_FLOAT_EQ(f.width, 1000 - 40);
  EXPECT_FLOAT_EQ(f.height, 2000 - 60);
  EXPECT_FLOAT_EQ(f.x, -500 + 10);
  child->transform().SetPosition({0, 0, 0});
  EXPECT_NEAR(child->transform().position().x, 0, 1e-4);
  EXPECT_EQ(root->transform().Find("child"), &child->transform());
  EXPECT_EQ(child->Path(), "root/child");
}

}  // namespace

namespace {

// --now: a real calendar date (leap years counted) and any time the clock holds, 1969 included.
TEST(ClockTest, ParsesRealCalendarDatesOnly) {
  struct Case {
    const char* text;
    bool ok;
    long long seconds;  // since 1970-01-01T00:00:00Z, when ok
  };
  const Case cases[] = {
      {"2026-12-21T10:00:00Z", true, 1797847200},
      {"2026-12-21T10:00:00", true, 1797847200},
      {"2026-12-21 10:00:00", true, 1797847200},
      {"2026-12-21", true, 1797811200},
      {"1970-01-01T00:00:00Z", true, 0},
      {"1969-12-31T23:59:59Z", true, -1},
      {"1900-01-01", true, -2208988800},
      {"2024-02-29", true, 1709164800},
      {"2026-02-30", false, 0},
      {"2026-02-29", false, 0},
      {"1900-02-29", false, 0},
      {"2026-04-31T00:00:00Z", false, 0},
      {"2026-13-01", false, 0},
      {"2026-00-10", false, 0},
      {"2026-12-21T24:00:00", false, 0},
      {"2026-12-21T10:60:00", false, 0},
      {"2026-12-21T10:00:60", false, 0},
      {"2026-12-21T10:00", false, 0},
      {"2026-12-21Tnoon", false, 0},
      {"2026-12-21 extra", false, 0},
      {"9999-12-31", false, 0},  // past what the clock holds
      {"", false, 0},
  };
  for (const Case& c : cases) {
    Clock::TimePoint t{};
    EXPECT_EQ(Clock::ParseIso8601(c.text, t), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count(), c.seconds) << c.text;
    }
  }
  Clock::TimePoint t{};
  ASSERT_TRUE(Clock::ParseIso8601("1969-12-31T23:59:59Z", t));
  EXPECT_EQ(Clock::FormatIso8601(t), "1969-12-31T23:59:59Z");
}

}  // namespace

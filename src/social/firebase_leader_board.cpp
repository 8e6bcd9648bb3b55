#include "social/firebase_leader_board.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <nlohmann/json.hpp>

#include "backend/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/media/image_codec.h"
#include "social/player_data_manager.h"

using json = nlohmann::json;

namespace {

constexpr int kTopListQuery = 1000;
constexpr size_t kTopListSize = 20;

// What a completion thread hands to the routine waiting on it: the values first, then the flag.
struct TopListAnswer {
  std::vector<DataSnapshot> children;
  std::atomic<bool> ready{false};
};

struct PhotoAnswer {
  enum class Kind { Picture, NoPicture, Undecodable, Failed } kind = Kind::Failed;
  ImageData picture;
  std::atomic<bool> done{false};
};

// A record reads as a player when it is an object whose texts are texts and whose numbers are
// numbers; anything else would not fill a FirebaseUserData.
bool ReadsAsPlayer(const json& v) {
  if (!v.is_object()) return false;
  for (const char* k : {"Name", "Email", "BackUpEmail", "Country"}) {
    auto it = v.find(k);
    if (it != v.end() && !it->is_string() && !it->is_null()) return false;
  }
  for (const char* k : {"AvatarIndex", "Score"}) {
    auto it = v.find(k);
    if (it != v.end() && !it->is_number() && !it->is_null()) return false;
  }
  return true;
}

}  // namespace

FirebaseManager* FirebaseLeaderBoard::Manager() const {
  if (FirebaseManager* m = firebaseManager.get()) return m;
  return FirebaseManager::Instance();
}

void FirebaseLeaderBoard::GetTop10Names() { StartCoroutine(_GetTop10Names()); }

Coroutine FirebaseLeaderBoard::_GetTop10Names() {
  Log::Warning("Firebase User Top LeaderBoard ");
  TopUsers.clear();
  const int generation = ++loadGeneration_;
  FirebaseManager* fm = Manager();
  if (!fm || !fm->connected()) co_return;

  // The best players by score, not the first ones by key: with more players than the query
  // holds, nobody of the top list is left out.
  auto answer = std::make_shared<TopListAnswer>();
  fm->dbReference.Child("UsersNew").OrderByChild("Score").LimitToLast(kTopListQuery).GetValue().ContinueWith(
      [answer](const BackendTask<DataSnapshot>& t) {
        if (!t.IsSucceeded()) return;  // a failed query leaves the load waiting, as it always has
        answer->children = t.Result().Children();  // ascending by score, equal scores by key
        answer->ready.store(true, std::memory_order_release);
      });
  while (!answer->ready.load(std::memory_order_acquire)) {
    co_await WaitForEndOfFrame();
    if (generation != loadGeneration_) co_return;  // a newer load has started
  }

  // Read in slices bounded in time, so a long list never holds up a frame.
  using Clock = std::chrono::steady_clock;
  const auto budget = std::chrono::duration<double>(frameBudgetSeconds);
  auto sliceStart = Clock::now();
  int frames = 1;
  std::vector<FirebaseUserData> working;
  for (DataSnapshot& child : answer->children) {
    if (Clock::now() - sliceStart > budget) {
      co_await NextFrame();
      if (generation != loadGeneration_) co_return;  // a newer load has started
      sliceStart = Clock::now();
      ++frames;
    }
    if (!ReadsAsPlayer(child.Value())) {
      Log::Error("Top list not loaded: the record " + child.Key() + " is not a player record");
      co_return;
    }
    FirebaseUserData d = FirebaseUserData::FromJson(child.Value());
    if (d.Score != 0) {
      d.ID = child.Key();
      working.push_back(std::move(d));
    }
    child = DataSnapshot();  // freed within the slice, not all at once at the end
  }
  if (generation != loadGeneration_) co_return;
  // Highest score first, equal scores in the order read; only the places kept are moved.
  std::vector<std::pair<int, size_t>> order;
  order.reserve(working.size());
  for (size_t i = 0; i < working.size(); ++i) order.emplace_back(working[i].Score, i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<FirebaseUserData> top;
  for (size_t i = 0; i < order.size() && i < kTopListSize; ++i) top.push_back(std::move(working[order[i].second]));
  TopUsers = std::move(top);
  readFrames = frames;
  ++loadsFinished;
  if (PlayerDataManager* p = PlayerDataManager::instance.get()) p->GetLeaderboard();
}

// ---------------------------------------------------------------- photos

bool FirebaseLeaderBoard::Holds(const std::string& UID) const {
  return std::any_of(LeaderBoardImage.begin(), LeaderBoardImage.end(),
                     [&](const SpritePtr& s) { return s && s->name == UID; });
}

SpritePtr FirebaseLeaderBoard::ImageOf(const std::string& UID) const {
  if (UID.empty()) return nullptr;
  // The player's own photo as last uploaded or downloaded: a photo picked in this run shows at once.
  if (FirebaseManager* fm = Manager(); fm && UID == fm->UniqueIdentifier && fm->downloadedTexture) {
    const SpritePtr& own = fm->downloadedTexture;
    return Sprite::Create(own->texture, own->rect, own->pivot, UID);
  }
  for (const SpritePtr& s : LeaderBoardImage)
    if (s && s->texture && s->name == UID) return s;
  return nullptr;
}

Coroutine FirebaseLeaderBoard::GetLeaderBoardImage(std::vector<std::string> UIDs) {
  Log::Warning("Firebase User Get Sprite LeaderBoard ");
  // The photos are addressed by the records' keys, so no player list is read first.
  GetLeaderBoard = 0;
  Ref<FirebaseLeaderBoard> self(this);
  for (const std::string& uid : UIDs) {
    if (!uid.empty() && !Holds(uid)) {
      auto finished = std::make_shared<bool>(false);
      StartCoroutine(FetchImage(uid, finished));
      co_await WaitUntil([self, finished] { return *finished || !self; });
      if (!self) co_return;
    }
    co_await WaitForEndOfFrame();
    if (!self) co_return;
  }
  OnLeaderBoardImageLoaded.Invoke();
}

Coroutine FirebaseLeaderBoard::FetchImage(std::string UID, std::shared_ptr<bool> finished) {
  GetLeaderBoard = 1;
  FirebaseManager* fm = Manager();
  if (!fm || !fm->storageReference.IsValid()) {
    *finished = true;
    co_return;
  }
  auto answer = std::make_shared<PhotoAnswer>();
  // Decoded on the completion thread: the frame only wraps the finished pixels.
  fm->storageReference.Child("UsersNew").Child(UID).GetBytes(FirebaseManager::kAvatarMaxBytes).ContinueWith(
      [answer](const BackendTask<Bytes>& t) {
        using Kind = PhotoAnswer::Kind;
        if (t.IsSucceeded()) {
          if (t.Result().empty()) {
            answer->kind = Kind::NoPicture;
          } else {
            try {
              answer->picture = DecodeImage(t.Result());
              answer->kind = answer->picture.width > 0 && answer->picture.height > 0 ? Kind::Picture : Kind::Undecodable;
            } catch (const std::exception&) {
              answer->kind = Kind::Undecodable;
            }
          }
        } else if (t.Error().kind == BackendErrorKind::ObjectNotFound ||
                   t.Error().kind == BackendErrorKind::ObjectTooLarge) {
          // Nothing readable is stored for this player (a seed entry, say): the built-in avatar.
          answer->kind = Kind::NoPicture;
        } else {
          answer->kind = Kind::Failed;
        }
        answer->done.store(true, std::memory_order_release);
      });
  while (!answer->done.load(std::memory_order_acquire)) co_await NextFrame();
  *finished = true;

  using Kind = PhotoAnswer::Kind;
  if (answer->kind == Kind::Failed) {
    Log::Info("Firebase User load image task Cancel or Faulted. Retrying LeaderBoard");
    co_return;
  }
  GetLeaderBoard = 2;
  if (answer->kind == Kind::NoPicture) {
    if (!Holds(UID)) {
      auto none = std::make_shared<Sprite>();
      none->name = UID;
      LeaderBoardImage.push_back(std::move(none));
    }
    co_return;
  }
  if (answer->kind == Kind::Undecodable) {
    Log::Info("Failed to load image data into texture.");
    co_return;
  }
  if (Holds(UID)) co_return;
  const float w = static_cast<float>(answer->picture.width), h = static_cast<float>(answer->picture.height);
  LeaderBoardImage.push_back(
      Sprite::Create(std::make_shared<Texture>(std::move(answer->picture)), Rect(0, 0, w, h), Vector2{0, 0}, UID));
  Log::Info("Sprite Added LeaderBoard");
}

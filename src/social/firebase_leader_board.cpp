#include "social/firebase_leader_board.h"

#include <algorithm>

#include "backend/firebase_manager.h"
#include "platform/core/log.h"
#include "social/player_data_manager.h"

void FirebaseLeaderBoard::GetTop10Names() {
  Log::Warning("Firebase User Top LeaderBoard ");
  TopUsers.clear();
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm || !fm->connected()) return;
  Ref<FirebaseLeaderBoard> self(this);
  fm->dbReference.Child("UsersNew").OrderByChild("Score").LimitToLast(1000).GetValue().ContinueWith(
      [self](const BackendTask<DataSnapshot>& t) {
        if (!t.IsSucceeded()) return;
        // Parsed here, on the completion thread, so the frame only takes the finished list.
        std::vector<FirebaseUserData> list;
        for (const auto& child : t.Result().Children()) {
          FirebaseUserData d = FirebaseUserData::FromJson(child.Value());
          if (d.Score != 0) list.push_back(std::move(d));
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const FirebaseUserData& a, const FirebaseUserData& b) { return a.Score > b.Score; });
        if (list.size() > 20) list.resize(20);
        MainThreadQueue::Post([self, list = std::move(list)]() mutable {
          FirebaseLeaderBoard* board = self.get();
          if (!board) return;
          board->TopUsers = std::move(list);
          ++board->loadsFinished;
          if (PlayerDataManager::instance) PlayerDataManager::instance->GetLeaderboard();
        });
      });
}

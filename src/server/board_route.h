#pragma once
// GET /board/around/{device}: the device's place on the week's board among every scoring player,
// with the two players above and the two below. Each player shows only what the top list shows of
// a player: name, country, avatar and score (no key, address or secret of another device).
//   200 {"device","players":N,"rank":R,"around":[{"rank","Name","Country","AvatarIndex","Score"[,"you":true]}...]}
//   200 {"device","players":N,"rank":null,"around":[]} for a device without a score this week
#include "server/api.h"
#include "store/json_store.h"

#include <string>

namespace server {

inline constexpr int kBoardNeighbours = 2;

// The answer's body for `device` (a checked key).
nlohmann::json BoardAroundAnswer(JsonStore& store, const std::string& device);

}  // namespace server

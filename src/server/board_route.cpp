#include "server/board_route.h"

namespace server {

using nlohmann::json;

namespace {

// What the board shows of a player, whatever else the record holds.
json Shown(int64_t rank, const json& record) {
  json out{{"rank", rank}};
  if (!record.is_object()) return out;
  for (const char* field : {"Name", "Country", "AvatarIndex", "Score"}) {
    auto it = record.find(field);
    if (it != record.end() && (it->is_string() || it->is_number())) out[field] = *it;
  }
  return out;
}

}  // namespace

json BoardAroundAnswer(JsonStore& store, const std::string& device) {
  const BoardPlace place = store.BoardAround(device, kBoardNeighbours);
  json around = json::array();
  if (place.rank) {
    for (const auto& n : place.above) around.push_back(Shown(n.rank, n.record));
    json me = Shown(*place.rank, place.record);
    me["you"] = true;
    around.push_back(std::move(me));
    for (const auto& n : place.below) around.push_back(Shown(n.rank, n.record));
  }
  return json{{"device", device},
              {"players", place.players},
              {"rank", place.rank ? json(*place.rank) : json()},
              {"around", std::move(around)}};
}

}  // namespace server

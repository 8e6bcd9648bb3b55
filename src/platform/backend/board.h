#pragma once
// A player's place on the week's board: the rank among every scoring player, the number of them,
// and the players just above and below, each as the top list shows a player. Both backends answer
// it the same way (store/board_rank.h): the game server with GET /board/around/{device}, the
// embedded backend from the data folder's own tree.
#include "platform/backend/backend_task.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BoardRow {
  int64_t rank = 0;
  std::string name;
  std::string country;
  int avatarIndex = 0;
  int score = 0;
  bool you = false;  // the asked player's own row
};

struct BoardAround {
  int64_t players = 0;          // scoring players this week
  std::optional<int64_t> rank;  // empty: the player has no score this week
  std::vector<BoardRow> rows;   // best first, the player's own among them
};

// The answer's JSON as both backends give it; nothing for a body of another shape.
std::optional<BoardAround> ParseBoardAround(const nlohmann::json& body);

class BoardService {
 public:
  virtual ~BoardService() = default;
  virtual BackendTask<BoardAround> Around(const std::string& device) = 0;
};

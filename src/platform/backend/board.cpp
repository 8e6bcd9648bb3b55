#include "platform/backend/board.h"

#include "platform/backend/embedded_services.h"
#include "platform/backend/remote_connection.h"
#include "store/board_rank.h"
#include "store/json_store.h"

#include <nlohmann/json.hpp>

#include <limits>

using json = nlohmann::json;

namespace {

int Clamped(const json& v) {
  if (!v.is_number()) return 0;
  const double d = v.get<double>();
  if (d >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (d <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(d);
}

std::string Text(const json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

class EmbeddedBoard : public BoardService {
 public:
  EmbeddedBoard(std::shared_ptr<BackendWorker> worker, const std::string& file, bool fullSync)
      : worker_(std::move(worker)), store_(std::make_shared<JsonStore>(file, JsonStore::Options{fullSync})) {}

  BackendTask<BoardAround> Around(const std::string& device) override {
    BackendTask<BoardAround> task;
    worker_->Post([store = store_, device, task] {
      std::optional<BoardAround> answer;
      try {
        answer = ParseBoardAround(board_rank::Answer(*store, device));
      } catch (const StoreError& e) {
        return task.Fail({e.kind() == StoreError::Kind::Storage ? BackendErrorKind::Storage : BackendErrorKind::InvalidArgument,
                          e.what()});
      }
      if (!answer) return task.Fail({BackendErrorKind::Storage, "the board's answer has another shape"});
      task.Succeed(std::move(*answer));
    });
    return task;
  }

 private:
  std::shared_ptr<BackendWorker> worker_;
  std::shared_ptr<JsonStore> store_;
};

class RemoteBoard : public BoardService {
 public:
  explicit RemoteBoard(std::shared_ptr<RemoteConnection> c) : c_(std::move(c)) {}

  BackendTask<BoardAround> Around(const std::string& device) override {
    BackendTask<BoardAround> task;
    c_->Send(RemoteConnection::Lane::Data, "GET", "/board/around/" + UrlEncode(device), "", {}, [task](HttpResponse r) {
      if (!r.ok()) return task.Fail(RemoteError(r));
      auto answer = ParseBoardAround(json::parse(r.body, nullptr, false));
      if (!answer) return task.Fail({BackendErrorKind::Storage, "the server's board answer has another shape"});
      task.Succeed(std::move(*answer));
    });
    return task;
  }

 private:
  std::shared_ptr<RemoteConnection> c_;
};

}  // namespace

std::optional<BoardAround> ParseBoardAround(const json& body) {
  if (!body.is_object() || !body.contains("players") || !body["players"].is_number_integer() ||
      !body.contains("around") || !body["around"].is_array())
    return std::nullopt;
  BoardAround out;
  out.players = body["players"].get<int64_t>();
  if (body.contains("rank") && body["rank"].is_number_integer()) out.rank = body["rank"].get<int64_t>();
  for (const json& row : body["around"]) {
    if (!row.is_object() || !row.contains("rank") || !row["rank"].is_number_integer()) return std::nullopt;
    BoardRow r;
    r.rank = row["rank"].get<int64_t>();
    r.name = Text(row, "Name");
    r.country = Text(row, "Country");
    r.avatarIndex = row.contains("AvatarIndex") ? Clamped(row["AvatarIndex"]) : 0;
    r.score = row.contains("Score") ? Clamped(row["Score"]) : 0;
    r.you = row.value("you", false);
    out.rows.push_back(std::move(r));
  }
  return out;
}

std::shared_ptr<BoardService> MakeEmbeddedBoard(std::shared_ptr<BackendWorker> worker, const std::string& file,
                                               bool fullSync) {
  return std::make_shared<EmbeddedBoard>(std::move(worker), file, fullSync);
}

std::shared_ptr<BoardService> MakeRemoteBoard(std::shared_ptr<RemoteConnection> connection) {
  return std::make_shared<RemoteBoard>(std::move(connection));
}

// Wins and unlocks on the server: POST /wins and POST /unlocks.
#include "platform/backend/remote_connection.h"
#include "platform/backend/wins.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

class RemoteWins : public WinsService {
 public:
  explicit RemoteWins(std::shared_ptr<RemoteConnection> c) : c_(std::move(c)) {}

  BackendTask<WinAnswer> Report(const LevelWin& win) override {
    BackendTask<WinAnswer> task;
    const json body{{"category", win.category}, {"level", win.level}, {"seconds", win.seconds},
                    {"wrong", win.wrong},       {"spots", win.spots}, {"resumed", win.resumed}};
    c_->Send(RemoteConnection::Lane::Data, "POST", "/wins", body.dump(-1, ' ', false, json::error_handler_t::replace),
             {{"Content-Type", "application/json"}}, [task](HttpResponse r) {
               json answer = json::parse(r.body, nullptr, false);
               const bool refused = RemoteErrorKind(r) == "win_refused";
               if (!r.ok() && !refused) return task.Fail(RemoteError(r));
               if (!answer.is_object() || !answer["score"].is_number_integer())
                 return task.Fail({BackendErrorKind::Storage, "the server's answer to a win holds no score"});
               WinAnswer a;
               a.accepted = !refused && answer.value("accepted", false);
               a.score = answer["score"].get<int>();
               if (refused) {
                 a.reason = answer.value("reason", "");
                 a.message = answer.value("error", "");
               }
               task.Succeed(std::move(a));
             });
    return task;
  }

  BackendDone ReportUnlock(const std::string& category, int level) override {
    BackendDone task;
    const json body{{"category", category}, {"level", level}};
    c_->Send(RemoteConnection::Lane::Data, "POST", "/unlocks", body.dump(-1, ' ', false, json::error_handler_t::replace),
             {{"Content-Type", "application/json"}}, [task](HttpResponse r) {
               if (!r.ok()) return task.Fail(RemoteError(r));
               task.Succeed(Done{});
             });
    return task;
  }

 private:
  std::shared_ptr<RemoteConnection> c_;
};

}  // namespace

std::shared_ptr<WinsService> MakeRemoteWins(std::shared_ptr<RemoteConnection> connection) {
  return std::make_shared<RemoteWins>(std::move(connection));
}

// Messages on the desktop come from the operator: lines appended to push_messages.txt in the data
// folder, or values put under "Messages"/{token} in the database (twinpix-db put
// /Messages/TOKEN/note '"text"'). Both are taken away once read.
#include "platform/backend/embedded_services.h"
#include "platform/storage/paths.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

namespace {

// Jobs hold the service itself through shared_from_this, which throws unless a shared_ptr owns the
// object. Create it through MakeEmbeddedMessaging.
class EmbeddedMessaging : public MessagingService, public std::enable_shared_from_this<EmbeddedMessaging> {
 public:
  EmbeddedMessaging(std::shared_ptr<BackendWorker> worker, std::shared_ptr<DatabaseService> database,
                    std::string folder)
      : worker_(std::move(worker)), database_(std::move(database)), folder_(std::move(folder)) {}

  BackendTask<std::string> Token() override {
    BackendTask<std::string> task;
    worker_->Post([self = shared_from_this(), task] { task.Succeed(self->LoadToken()); });
    return task;
  }

  BackendTask<std::vector<PushMessage>> Receive() override {
    BackendTask<std::vector<PushMessage>> out;
    // self keeps the service alive until the job and its continuation are done; this is captured
    // beside it so members can be named directly.
    worker_->Post([this, self = shared_from_this(), out] {
      std::vector<PushMessage> messages;
      // The file: read whole, then removed, so a line is handed out once.
      const std::string file = Paths::Combine(folder_, "push_messages.txt");
      std::error_code ec;
      if (std::filesystem::exists(file, ec)) {
        const std::string taken = file + ".taken";
        // Moving the file aside first means that a line appended by name from now on starts a new
        // file and is not removed with this one. If the rename fails, the file stays for the next
        // Receive.
        std::filesystem::rename(file, taken, ec);
        if (!ec) {
          std::ifstream in(taken);
          for (std::string line; std::getline(in, line);)
            if (!line.empty()) messages.push_back({line});
          std::filesystem::remove(taken, ec);
        }
      }
      const std::string node = "/Messages/" + LoadToken();
      // The read is a later job on this same worker, so waiting for it here would block the thread
      // that has to answer it. The rest therefore runs as a continuation.
      auto read = database_->Get(node, std::nullopt);
      read.ContinueWith([this, self, out, node, messages](const BackendTask<DataSnapshot>& t) mutable {
        if (t.IsSucceeded() && t.Result().Exists()) {
          for (const auto& child : t.Result().Children()) {
            const auto& v = child.Value();
            // Text is taken as it is, since dump would put quotes around it. Other values become
            // their JSON text, such as 5 as "5".
            messages.push_back({v.is_string() ? v.get<std::string>() : v.dump()});
          }
          database_->Set(node, nullptr);
        }
        // Reached when the database read failed too, because the lines from the file are already
        // off the disk and would otherwise be lost.
        out.Succeed(std::move(messages));
      });
    });
    return out;
  }

 private:
  // Worker thread only.
  std::string LoadToken() {
    if (!token_.empty()) return token_;
    const std::string file = Paths::Combine(folder_, "messaging_token");
    std::ifstream in(file);
    // A missing or empty file leaves token_ empty, which leads to a new token below.
    std::getline(in, token_);
    if (token_.empty()) {
      std::random_device rd;
      static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
      // Gives 32 characters, each one of 10 digits and 26 letters.
      for (int i = 0; i < 32; ++i) token_ += digits[rd() % 36];
      std::ofstream(file) << token_ << "\n";
    }
    return token_;
  }

  std::shared_ptr<BackendWorker> worker_;
  std::shared_ptr<DatabaseService> database_;
  std::string folder_;
  // Empty until the first LoadToken, then kept for the life of the service.
  std::string token_;
};

}  // namespace

std::shared_ptr<MessagingService> MakeEmbeddedMessaging(std::shared_ptr<BackendWorker> worker,
                                                        std::shared_ptr<DatabaseService> database,
                                                        const std::string& folder) {
  return std::make_shared<EmbeddedMessaging>(std::move(worker), std::move(database), folder);
}

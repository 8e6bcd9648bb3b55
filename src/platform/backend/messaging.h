#pragma once
// Push messaging: this install's registration token and the messages sent to it.
#include "platform/backend/backend_task.h"

#include <string>
#include <vector>

struct PushMessage {
  std::string text;
};

class MessagingService {
 public:
  virtual ~MessagingService() = default;
  // The install's token: made once, then the same in every run.
  virtual BackendTask<std::string> Token() = 0;
  // Messages that arrived since the last call; each is handed out once.
  virtual BackendTask<std::vector<PushMessage>> Receive() = 0;
};

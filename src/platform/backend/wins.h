#pragma once
// Scores earned on a game server: the device reports a won level, or a level it unlocked, and the
// server counts the point. Only the networked backend has it; with the embedded backend the
// device writes its own score.
#include "platform/backend/backend_task.h"

#include <string>
#include <vector>

struct LevelWin {
  std::string category;
  int level = 0;
  int seconds = 0;         // seconds the level's clock ran in this play
  int wrong = 0;           // wrong taps in this play
  std::vector<int> spots;  // the differences found, in the order found
  int resumed = 0;         // how many of the first spots were kept from an earlier play
};

struct WinAnswer {
  bool accepted = false;
  int score = 0;       // the week's score as the server counts it
  std::string reason;  // why a win was refused ("already_won", "too_fast", ...)
  std::string message;
};

class WinsService {
 public:
  virtual ~WinsService() = default;
  // A refused win succeeds too, with accepted false; the task fails when there is no answer.
  virtual BackendTask<WinAnswer> Report(const LevelWin& win) = 0;
  virtual BackendDone ReportUnlock(const std::string& category, int level) = 0;
};

#pragma once
// Client of the outside web score board: adds a score under the write code and reads the first
// ten entries under the read code as pipe-separated text. The address and both codes are
// settings; the codes never reach a log line.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/core/object.h"

class DisplayHighscores;

struct PlayerScore {
  std::string username;
  int score = 0;
  PlayerScore() = default;
  PlayerScore(std::string _username, int _score) : username(std::move(_username)), score(_score) {}
  bool operator==(const PlayerScore&) const = default;
};

class HighScores : public Behaviour {
 public:
  static Ref<HighScores> instance;

  std::vector<PlayerScore> scoreList;
  DisplayHighscores* myDisplay = nullptr;

  void Awake() override;
  void OnDestroy() override;

  // Adds an entry through the client on screen, then refreshes the list.
  static void UploadScore(const std::string& username, int score);
  // Reads the board and shows it.
  void DownloadScores();
  Coroutine DatabaseUpload(std::string userame, int score);
  Coroutine DatabaseDownload();
  // Parses a read answer into scoreList. Lines that are not "name|score[|...]" are skipped; an
  // answer with lines but no entry at all (the service's error text) leaves scoreList as it was
  // and returns false.
  bool OrganizeInfo(const std::string& rawData);
};

namespace LegacyBoard {
// Percent-encodes everything but letters, digits and "-._~", byte by byte (UTF-8 stays UTF-8),
// so a value is one path segment whatever it holds.
std::string EscapeSegment(std::string_view text);
// The add and read addresses; empty when the board is not configured.
std::string AddUrl(const std::string& username, int score);
std::string ReadUrl();
// True when the address and the read code are set: without them there is no board to show.
bool Readable();
// The text with the board's codes blanked out, for log lines.
std::string Redact(std::string text);
}  // namespace LegacyBoard

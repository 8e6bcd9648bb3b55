#include "legacy_board/save_score.h"

#include <charconv>
#include <string>

#include "legacy_board/high_scores.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "state/pref_keys.h"

namespace {
int ParseOrZero(const std::string& text) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}
}  // namespace

void SaveScore::Awake() { RegisterHandler("SendScore", [this] { SendScore(); }); }

void SaveScore::Start() {
  currentScore = sillyMeme ? ParseOrZero(sillyMeme->text) : 0;
  Log::Info(std::to_string(currentScore));
}

void SaveScore::Update() {
  if (myScore) myScore->text = "BEST SCORE: " + std::to_string(PlayerPrefs::GetInt(PrefKeys::highscore, 0));
}

void SaveScore::SendScore() {
  if (currentScore == PlayerPrefs::GetInt(PrefKeys::highscore, 0)) return;
  // Stored before the request: a failed add is not sent again for the same score.
  PlayerPrefs::SetInt(PrefKeys::highscore, currentScore);
  HighScores::UploadScore(myName ? myName->text : std::string(), currentScore);
}

#include "legacy_board/display_highscores.h"

#include <string>

#include "platform/storage/prefs.h"
#include "state/pref_keys.h"

bool DisplayHighscores::ShowNotAvailable() {
  const bool readable = LegacyBoard::Readable();
  if (notAvailable) {
    notAvailable->SetActive(!readable);
    // The panel is made after the screen's wording is applied: it picks its language here.
    if (Text* t = notAvailable->GetComponent<Text>(); t && !readable && PlayerPrefs::GetInt(PrefKeys::IsChinese, 0) == 1)
      t->text = "高分榜不可用：本游戏没有设置计分板。";
  }
  if (sendButton) sendButton->interactable = readable;
  if (readable) return false;
  for (size_t i = 0; i < rNames.size(); ++i)
    if (rNames[i]) rNames[i]->text = i == 0 && !notAvailable ? kNotAvailable : "";
  for (Text* score : rScores)
    if (score) score->text.clear();
  return true;
}

void DisplayHighscores::Start() {
  myScores = GetComponent<HighScores>();
  if (ShowNotAvailable()) return;
  for (size_t i = 0; i < rNames.size(); ++i)
    if (rNames[i]) rNames[i]->text = std::to_string(i + 1) + ". Fetching...";
  StartCoroutine(RefreshHighscores());
}

void DisplayHighscores::OnEnable() {
  // Hiding the list stops its routine; shown again, it refreshes again (Start runs only once).
  if (started() && !ShowNotAvailable()) StartCoroutine(RefreshHighscores());
}

void DisplayHighscores::SetScoresToMenu(const std::vector<PlayerScore>& highscoreList) {
  for (size_t i = 0; i < rNames.size(); ++i) {
    Text* score = i < rScores.size() ? rScores[i] : nullptr;
    if (rNames[i]) rNames[i]->text = std::to_string(i + 1) + ". ";
    if (i < highscoreList.size()) {
      if (score) score->text = std::to_string(highscoreList[i].score);
      if (rNames[i]) rNames[i]->text = highscoreList[i].username;
    } else if (score) {
      score->text.clear();  // a row emptied by a shorter list keeps no old score
    }
  }
}

Coroutine DisplayHighscores::RefreshHighscores() {
  while (true) {
    if (myScores) myScores->DownloadScores();
    co_await WaitForSeconds(kRefreshSeconds);
  }
}

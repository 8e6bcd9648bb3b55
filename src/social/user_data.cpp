#include "social/user_data.h"

#include <charconv>

#include "platform/ui/ui.h"

void UserData::Show(const std::string& score, const SpritePtr& sprite, const std::string& name,
                    const std::string& position) {
  if (TxtScore) TxtScore->text = score;
  if (AvatarImage) AvatarImage->sprite = sprite;
  if (TxtUserName) TxtUserName->text = name;
  if (TxtPosition) TxtPosition->text = position;
}

void UserData::SetPlayer(const std::string& Score, const SpritePtr& AvatarSprite, int Position,
                         const std::string& UserName) {
  const std::string position = std::to_string(Position);
  Show(Score, AvatarSprite, UserName, position);
  int value = 0;
  std::from_chars(Score.data(), Score.data() + Score.size(), value);
  _Data._Name = UserName;
  _Data._Position = position;
  _Data._Avatar = AvatarSprite;
  _Data._Score = value;
  currentName = UserName;
  curretPosition = position;
  currentScore = Score;
  currentSprite = AvatarSprite;
}

void UserData::UpdatePlayer() { Show(currentScore, currentSprite, currentName, curretPosition); }

#pragma once
// One row of the leaderboard: place, picture, name and score.
#include <string>

#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Image;
class Text;

class UserData : public Behaviour {
 public:
  struct DataContainer {
    std::string _Name;
    std::string _Position;
    SpritePtr _Avatar;
    int _Score = 0;
  };

  DataContainer _Data;
  Text* TxtPosition = nullptr;
  Image* AvatarImage = nullptr;
  Text* TxtUserName = nullptr;
  Text* TxtScore = nullptr;
  // What the row last received.
  SpritePtr currentSprite;
  std::string currentName;
  std::string curretPosition;
  std::string currentScore;
  int Score = 0;

  // Shows the values and keeps them, in _Data and as the current ones.
  void SetPlayer(const std::string& Score, const SpritePtr& AvatarSprite, int Position, const std::string& UserName);
  // Draws the current values again.
  void UpdatePlayer();

 protected:
  void Show(const std::string& score, const SpritePtr& sprite, const std::string& name, const std::string& position);
};

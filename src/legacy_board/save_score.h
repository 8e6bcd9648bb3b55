#pragma once
// Keeps the best score sent to the legacy score board and sends a new one.
#include "platform/core/object.h"
#include "platform/ui/ui.h"

class SaveScore : public Behaviour {
 public:
  Text* myScore = nullptr;    // "BEST SCORE: n"
  Text* myName = nullptr;     // the player's name as sent
  int currentScore = 0;
  Text* sillyMeme = nullptr;  // the score just reached, as decimal text

  void Awake() override;
  void Start() override;
  void Update() override;
  // Stores and sends currentScore when it differs from the last score sent.
  void SendScore();
};

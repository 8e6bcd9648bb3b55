#pragma once
// The wallet: coins and the weekly score, kept only in the preference store.
#include "platform/core/object.h"

class CoinsManager : public Behaviour {
 public:
  // The latest created copy (a later copy replaces an earlier one).
  static Ref<CoinsManager> Instance;

  void Awake() override;

  // Balances stop at the largest (and smallest) 32-bit value instead of wrapping round.
  void AddCoins(int amount);
  void RemoveCoins(int amount);  // no lower bound but the type's: callers check the balance first
  int GetCoins();
  void AddScore();
  void SetScore(int score);
  void ResetScore();
  int GetScore();

  // balance + amount, held to the int range.
  static int SaturatingAdd(int balance, long long amount);
};

#pragma once
// The player's online record and the prize amounts, as the game holds them.
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct FirebaseUserData {
  std::string Name;
  std::string Email;
  std::string BackUpEmail;
  std::string Country;
  int AvatarIndex = 0;
  int Score = 0;
  std::string ID;  // the record's key as known here; never stored online

  // An address the player gave: not empty, not the placeholder "Email", holding an '@'.
  bool IsRegister() const { return !Email.empty() && Email != "Email" && Email.find('@') != std::string::npos; }

  // A whole record read from its JSON: keys matched to the members, a missing key or one of
  // another type leaves the member empty or 0; numbers wider than 32 bits are clamped. "ID" is
  // never read.
  static FirebaseUserData FromJson(const nlohmann::json& value);
};

struct LeaderBoardTopPrizes {
  int32_t Prize1 = 0;
  int32_t Prize2 = 0;
  int32_t Prize3 = 0;
  int32_t Prize410 = 0;
};

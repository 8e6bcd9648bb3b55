#pragma once
// The player's online record.
#include <string>

struct FirebaseUserData {
  std::string Name;
  std::string Email;
  std::string BackUpEmail;
  std::string Country;
  int AvatarIndex = 0;
  int Score = 0;
  std::string ID;
  bool IsRegister() const { return !Name.empty(); }
};

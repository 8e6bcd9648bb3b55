#pragma once
// The category chosen for this run; not stored, so every start begins with "Anime".
#include <string>

#include "platform/core/object.h"

class CategoryManager : public Behaviour {
 public:
  static std::string currentCategory;
  void Awake() override;
};

#pragma once
// A level as planned: the scene of the Original, the scene of the Copy and the differences.
#include <cstdint>
#include <string>
#include <vector>

#include "difference_meter.h"
#include "scene.h"

namespace levelgen {

enum class DiffKind { Removed, Added, Recoloured, Resized, Moved, Mirrored };

const char* DiffKindName(DiffKind k);

struct Difference {
  int index = 0;
  DiffKind kind = DiffKind::Removed;
  int item = -1;  // the item in the scene
  Area area;
};

struct LevelPlan {
  Style style = Style::Anime;
  int index = 0;
  int width = 1280;
  int height = 960;
  int timeLimit = 180;
  Scene original;
  Scene copy;
  std::vector<Difference> differences;

  std::vector<Area> Areas() const {
    std::vector<Area> out;
    for (const Difference& d : differences) out.push_back(d.area);
    return out;
  }
};

}  // namespace levelgen

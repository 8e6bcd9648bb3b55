/*
 * Follows the parent links between a scene's items to find everything attached to one, and from
 * that the picture area a change to it may touch.
 */
#include "scene.h"

namespace levelgen {

const char* StyleName(Style s) { return s == Style::Anime ? "Anime" : "Lifestyle"; }

std::vector<int> Scene::Descendants(int i) const {
  std::vector<int> out;
  std::vector<int> frontier{i};
  // Parent links must not form a loop, or this would never end.
  while (!frontier.empty()) {
    const int p = frontier.back();
    frontier.pop_back();
    for (int j = 0; j < int(items.size()); ++j) {
      if (items[j].parent == p) {
        out.push_back(j);
        frontier.push_back(j);
      }
    }
  }
  return out;
}

Box Scene::Bounds(int i) const {
  Box b;
  if (items[i].visible) b = items[i].Rect();
  for (int d : Descendants(i))
    if (items[d].visible) b = b.Union(items[d].Rect());
  return b.Empty() ? b : b.Expanded(Margin());
}

}  // namespace levelgen

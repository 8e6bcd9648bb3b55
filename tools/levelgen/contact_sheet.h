#pragma once
// The preview command: a contact sheet of some levels of a content folder, each level's
// Original and Copy side by side with the differences outlined, or an overview of the Originals.
#include <string>
#include <vector>

#include "scene.h"

namespace levelgen {

struct PreviewOptions {
  std::string dir;
  std::vector<Style> categories{Style::Anime, Style::Lifestyle};
  std::vector<int> levels{0, 1, 2, 3, 4, 5, 6, 7};
  std::string out = "sheet.png";
  int cellWidth = 400;  // width of one picture on the sheet
  int pairsPerRow = 2;
  // A whole category at a glance: only the Originals, `perRow` to a row, each with its level
  // number and scene, no differences drawn.
  bool overview = false;
  int perRow = 10;
};

class ContactSheet {
 public:
  // Throws std::runtime_error when a template file or picture is missing or unreadable.
  static void Make(const PreviewOptions& o);
};

// Reads a whole file; throws std::runtime_error.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// The picture file of a level in a content folder, whichever format it was written in ("" if none).
std::string FindPicture(const std::string& dir, Style category, bool copy, int index);

}  // namespace levelgen

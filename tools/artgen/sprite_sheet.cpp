/*
 * Saves each PNG before taking the lock, so threads wait for each other only to record sizes.
 * WriteJson lists what has been added so far, so it must run after the last Add. The map sorts by
 * name, which keeps the list independent of the order in which threads finish.
 */
#include "sprite_sheet.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "canvas.h"

bool SpriteSheet::Add(const std::string& name, Canvas& canvas, Border border) {
  bool ok = canvas.Save(dir_ + "/" + name + ".png");
  std::lock_guard lock(mutex_);
  sprites_[name] = Entry{canvas.w(), canvas.h(), border};
  return ok;
}

bool SpriteSheet::WriteJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  std::lock_guard lock(mutex_);
  for (const auto& [name, e] : sprites_)
    j[name] = {{"w", e.w}, {"h", e.h}, {"border", e.border}};
  std::ofstream out(dir_ + "/sprites.json");
  out << j.dump(2) << "\n";
  return bool(out);
}

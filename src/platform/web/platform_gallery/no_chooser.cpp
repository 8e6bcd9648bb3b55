// The page has no desktop chooser; the gallery takes dropped files and typed paths only.
#include "platform/gallery/desktop_chooser.h"

namespace desktop_chooser {

Outcome Run(const Request&, const std::atomic<bool>&, std::string&) { return Outcome::Unavailable; }

}  // namespace desktop_chooser

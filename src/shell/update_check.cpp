#include "shell/update_check.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/storage/settings.h"
#include "shell/shell_backend.h"

UpdateCheck::UpdateCheck() { RegisterHandler("UpdateClick", [this] { UpdateClick(); }); }

double UpdateCheck::ParseVersion(const std::string& text) {
  // Read as a number in the "C" form whatever the locale. A three-part version ("0.1.0", the
  // app's own form) counts by its first two parts: read whole it would be 0, and every install
  // would be told to update for ever.
  std::string number = text;
  if (size_t first = number.find('.'); first != std::string::npos)
    if (size_t second = number.find('.', first + 1); second != std::string::npos) {
      const std::string rest = number.substr(second + 1);
      if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) return 0;
      number.resize(second);
    }
  std::istringstream in(number);
  in.imbue(std::locale::classic());
  double v = 0;
  if (!(in >> v)) return 0;
  in.peek();
  return in.eof() ? v : 0;
}

void UpdateCheck::Start() {
  const double installed = ParseVersion(Settings::GetString("app.version"));
  const double remote = ShellBackend::RemoteVersion();
  std::ostringstream line;
  line.imbue(std::locale::classic());
  line << "Update version " << remote;
  Log::Info(line.str());
  if (updatePanel) updatePanel->SetActive(true);
  // The announced version arrives as a float: compare at that precision, or 0.1 announced would
  // read as newer than 0.1 installed.
  // A version that is not a number cannot be judged older: the prompt stays, as for a newer one.
  const bool newer = Device::IsNetworkReachable() &&
                     (std::isnan(remote) || static_cast<float>(remote) > static_cast<float>(installed));
  if (!newer && updatePanel) updatePanel->SetActive(false);
}

void UpdateCheck::UpdateClick() { Device::OpenURL(Settings::GetString("app.store_url")); }

#include "shell/update_check.h"

#include <cstdlib>
#include <sstream>

#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/storage/settings.h"
#include "shell/shell_backend.h"

UpdateCheck::UpdateCheck() { RegisterHandler("UpdateClick", [this] { UpdateClick(); }); }

double UpdateCheck::ParseVersion(const std::string& text) {
  // Read as a number in the "C" form whatever the locale: digits with at most one dot.
  std::istringstream in(text);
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
  const bool newer = Device::IsNetworkReachable() && remote > installed;
  if (!newer && updatePanel) updatePanel->SetActive(false);
}

void UpdateCheck::UpdateClick() { Device::OpenURL(Settings::GetString("app.store_url")); }

#include "server/limits.h"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

namespace server_limits {

void CheckSettings(const ServerSettings& settings) {
  for (const char* key : {"limits.tree_body_bytes", "limits.file_body_bytes", "limits.other_body_bytes"}) {
    const long long n = settings.Int(key);
    if (n < 1 || static_cast<unsigned long long>(n) > kMaxBodyBytes)
      throw std::invalid_argument(std::string("setting ") + key + " must be from 1 to " + std::to_string(kMaxBodyBytes) +
                                  " (16 MiB), not " + std::to_string(n));
  }
  for (const char* key : {"limits.record_bytes", "server.connections_per_address"})
    if (settings.Int(key) < 0) throw std::invalid_argument(std::string("setting ") + key + " may not be negative");
}

std::string AddressKey(std::string_view peer) {
  std::string text(peer);
  if (text.rfind("::ffff:", 0) == 0 && text.find('.') != std::string::npos) return text.substr(7);
  in6_addr a{};
  if (text.find(':') == std::string::npos || inet_pton(AF_INET6, text.c_str(), &a) != 1) return text;
  std::memset(a.s6_addr + 8, 0, 8);
  char out[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, &a, out, sizeof out);
  return std::string(out) + "/64";
}

bool LooksLikePicture(std::string_view bytes) {
  static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
  static constexpr std::string_view kJpeg("\xff\xd8\xff", 3);
  return bytes.substr(0, kPng.size()) == kPng || bytes.substr(0, kJpeg.size()) == kJpeg;
}

}  // namespace server_limits

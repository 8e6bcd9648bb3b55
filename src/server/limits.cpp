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

bool ConnectionCounter::Take(std::string_view peer) {
  const std::string key = AddressKey(peer);
  std::lock_guard lock(mu_);
  int& n = open_[key];
  if (n >= cap_) {
    if (n == 0) open_.erase(key);
    return false;
  }
  ++n;
  return true;
}

void ConnectionCounter::Release(std::string_view peer) {
  const std::string key = AddressKey(peer);
  std::lock_guard lock(mu_);
  auto it = open_.find(key);
  if (it == open_.end()) return;
  // Keys without connections are dropped, so the table holds only the addresses connected now.
  if (--it->second <= 0) open_.erase(it);
}

int ConnectionCounter::Open(std::string_view peer) const {
  const std::string key = AddressKey(peer);
  std::lock_guard lock(mu_);
  auto it = open_.find(key);
  return it == open_.end() ? 0 : it->second;
}

bool LooksLikePicture(std::string_view bytes) {
  static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
  static constexpr std::string_view kJpeg("\xff\xd8\xff", 3);
  return bytes.substr(0, kPng.size()) == kPng || bytes.substr(0, kJpeg.size()) == kJpeg;
}

}  // namespace server_limits

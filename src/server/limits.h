#pragma once
// The server's limits apart from the routes: what a body, a record and a connection may take, and
// whose budget a request is charged to. Routes ask these; the numbers come from the settings.
#include "server/server_settings.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server_limits {

// The HTTP layer reads a body at most this far (further bytes of a refused body are not read to
// their end), so no body limit may be set above it.
inline constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

// Throws std::invalid_argument naming the setting when a limit cannot work as set.
void CheckSettings(const ServerSettings& settings);

// The key of a caller's address in the per-address budgets: the address itself, an IPv4 caller
// on an IPv6 socket as its IPv4 address, and an IPv6 address by its /64 (one host holds a whole
// /64, so counting each address would give it billions of budgets).
std::string AddressKey(std::string_view peer);

// Connections open per AddressKey, so that a host's whole IPv6 /64 shares one cap. Safe to call
// from any thread.
class ConnectionCounter {
 public:
  explicit ConnectionCounter(int cap) : cap_(cap) {}
  // Counts one more connection of `peer` and true, or false (nothing counted) when the key has
  // `cap` open already.
  bool Take(std::string_view peer);
  // A connection counted by Take has closed.
  void Release(std::string_view peer);
  int Open(std::string_view peer) const;

 private:
  const int cap_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, int> open_;
};

// Budget names: per verified device, per address for calls without one, and per address for
// failed authentication (apart, so that guessing secrets does not use up registrations).
inline std::string DeviceBudget(const std::string& device) { return "d:" + device; }
inline std::string AddressBudget(std::string_view peer) { return "a:" + AddressKey(peer); }
inline std::string FailedAuthBudget(std::string_view peer) { return "f:" + AddressKey(peer); }

// A device's picture: a PNG (or JPEG) by its first bytes; anything else is not stored.
bool LooksLikePicture(std::string_view bytes);

}  // namespace server_limits

#include "server/api.h"
#include "server/backup_route.h"
#include "server/console.h"
#include "server/play_route.h"
#include "store/account_rules.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "server/limits.h"
#include "server/name_index.h"
#include "server/record_rules.h"
#include "server/request_target.h"
#include "server/weekly_job.h"
#include "server/wins.h"
#include "store/board_rank.h"
#include "store/keys.h"
#include "store/push_keys.h"

#include <GeoIP.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace server {

using nlohmann::json;
using request_target::Refusal;

namespace {

constexpr const char* kPrivate = "~server";
constexpr size_t kMaxPictureBytes = 16 * 1024 * 1024;
// An event's parameters are a few named numbers.
constexpr size_t kMaxEventParamsBytes = 1024;

// Writes two lower-case digits per byte, high half first: 0x3f gives "3f", so n bytes give 2n
// characters.
std::string Hex(const unsigned char* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

// Unkeyed 32-byte hash from libsodium, returned as 64 hex digits. Device secrets are stored in
// this form, so changing the hash or its length would make every stored secret stop matching.
std::string HashHex(std::string_view text) {
  unsigned char h[32];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  return Hex(h, sizeof h);
}

// Equal texts, in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b) {
  // Hashing first gives both sides the same 64 characters, so sodium_memcmp compares equal lengths
  // whatever the lengths of the inputs.
  const std::string ha = HashHex(a), hb = HashHex(b);
  return sodium_memcmp(ha.data(), hb.data(), ha.size()) == 0;
}

// Random bytes as URL-safe base64 without padding: 32 bytes, as Devices asks for, give 43
// characters.
std::string RandomUrlSafe(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string out(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The encoded length counts the closing NUL that sodium_bin2base64 writes, so the string is cut
  // back to the text itself.
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Standard base64 with padding, so that binary data can sit in a JSON string: 3 bytes become 4
// characters, 4 bytes become 8. FromBase64 must use the same variant to read it back.
std::string Base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Decodes what Base64 wrote. The buffer starts as long as the text, which is enough because
// decoding only shrinks it. No characters are ignored, so a line break or a foreign character
// makes it return false; `out` then holds no usable data.
bool FromBase64(const std::string& text, std::string& out) {
  out.assign(text.size(), '\0');
  size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  out.resize(len);
  return true;
}

using store_keys::AsKey;

using account_rules::Lower;
using account_rules::PlausibleEmail;

// 28 characters drawn from 62. randombytes_uniform gives each character the same chance, which a
// plain remainder of a random byte would not.
std::string NewUid() {
  static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string uid(28, ' ');
  for (auto& c : uid) c = kChars[randombytes_uniform(62)];
  return uid;
}

std::string PathOf(std::vector<std::string> keys) { return store_keys::JoinPath(keys); }

// Builds a path below kPrivate: {"devices", "d1"} names the key d1 under devices in the server's
// own part. Handlers reach that part through here, past the check in Db, so what they pass as keys
// must already be valid keys.
std::string PrivatePath(std::initializer_list<std::string> keys) {
  std::vector<std::string> all{kPrivate};
  all.insert(all.end(), keys.begin(), keys.end());
  return store_keys::JoinPath(all);
}

Response Json(int status, const json& body) {
  Response r;
  r.status = status;
  // A text stored before keys and values were checked may not be UTF-8: shown replaced, never
  // failing the read.
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

// Milliseconds since the epoch, the unit of a claim's At and of the lease it is compared with.
int64_t Millis(ServerClock::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The method as a metrics label: the HTTP library passes any token on, and each new name would be
// a series kept for ever.
std::string MethodLabel(const std::string& method) {
  for (const char* known : {"GET", "HEAD", "PUT", "POST", "DELETE", "OPTIONS", "PATCH"})
    if (method == known) return method;
  return "other";
}

// Written by the Api constructor when the store has no configuration yet; a later change here does
// not reach a store that already has one.
const json kShippedConfig = {{"Prize1", 100}, {"Prize2", 50},     {"Prize3", 25},
                             {"Prize410", 10}, {"UPDATE", "0.1.0"}, {"UPDATEINT", 0.1}};

// Who is calling. The operator has op set and an empty device; for a device, `device` is the id
// whose secret has been checked, not merely the one named in a header.
struct Identity {
  bool op = false;
  std::string device;
};

// Thrown by a handler to answer with an error.
struct Refused {
  // Not derived from std::exception, so a handler of that type does not swallow it; Handle and
  // LimitUnlessResetting catch it by name.
  Response response;
};

// Being marked noreturn lets callers go on as if the check had passed, for instance using an
// optional right after the test that refuses when it is empty.
[[noreturn]] void Refuse(int status, const std::string& kind, const std::string& message) {
  throw Refused{Error(status, kind, message)};
}

void RefuseTarget(const Refusal& why) { Refuse(400, why.kind, why.message); }

}  // namespace

// The shape of every error reply built here: "error" is text for people, "kind" a fixed word for
// programs. Handle reads "kind" back from the body to count errors, so the field must keep its
// name.
Response Error(int status, const std::string& kind, const std::string& message) {
  return Json(status, json{{"error", message}, {"kind", kind}});
}

std::string ETagOf(const json& value) {
  const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  unsigned char h[16];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  std::string tag(1, '"');
  tag += Hex(h, sizeof h);
  tag += '"';
  return tag;
}

// ---------------------------------------------------------------- store pool

StorePool::StorePool(std::function<std::unique_ptr<JsonStore>()> open, size_t count) {
  // At least one store is opened even for a count of 0, since Take would otherwise wait forever.
  // all_ owns the stores; free_ holds plain pointers to those not lent out.
  for (size_t i = 0; i < std::max<size_t>(1, count); ++i) {
    all_.push_back(open());
    free_.push_back(all_.back().get());
  }
}

// Blocks until a store is free. A thread that holds a lease must not take a second one: with a
// pool of one it would wait for itself. That is why Claim, JudgeClaim and WriteRoot are handed the
// store their caller already holds.
StorePool::Lease StorePool::Take() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !free_.empty(); });
  JsonStore* s = free_.back();
  free_.pop_back();
  return Lease(*this, s);
}

void StorePool::Return(JsonStore* store) {
  {
    std::lock_guard lock(mu_);
    free_.push_back(store);
  }
  // One store came back, so one waiter is enough; it is woken after the lock is released and need
  // not wait for it again.
  cv_.notify_one();
}

// ---------------------------------------------------------------- the handlers

struct Api::Impl {
  Api& api;
  GeoIP* geo = nullptr;  // once looked for: null when the data is not installed
  // Set at the first lookup whatever its outcome, so an absent database is not searched for on
  // every request.
  bool geoLooked = false;
  std::mutex geoMu;

  // Secrets this instance verified lately, as their hashes, so most requests need no store read
  // for the check. An entry lives a few seconds: a secret replaced elsewhere (another instance,
  // the database itself) stops working that soon, and one that no longer matches is dropped.
  static constexpr auto kVerifiedFor = std::chrono::seconds(2);
  // Bound on the number of remembered devices. Dropping entries costs a store read at the next
  // request and nothing else.
  static constexpr size_t kVerifiedMax = 4096;
  struct Verified {
    std::string hash;
    std::chrono::steady_clock::time_point until;
  };
  // Guards `verified`, which requests on different threads share. It is not held during the store
  // read in Authenticate.
  std::mutex verifiedMu;
  // Keyed by device id. It holds the hash of the secret presented, not the secret.
  std::unordered_map<std::string, Verified> verified;

  WeeklyJob weekly;
  Wins wins{api.settings_};
  // A password hash takes tens of milliseconds and 64 MiB: an address gets a few of them, apart
  // from its other budget, and only a few run at once, so guessed sign-ins hold neither every
  // thread nor the memory.
  static constexpr int kHashingAtOnce = 4;
  std::atomic<int> hashing{0};
  RateLimiter passwords;

  explicit Impl(Api& a)
      : api(a), passwords(a.settings_.Int("limits.rate_per_s") > 0 ? 1.0 : 0.0, 10.0) {}
  ~Impl() {
    if (geo) GeoIP_delete(geo);
  }

  // The server's clock, which the setting clock.now can change. Dates and claim times use it; rate
  // limits, the verified cache and request timing use steady_clock and are unaffected by it.
  ServerClock::TimePoint Now() const { return api.clock_.Now(); }

  // ---- identity

  std::optional<Identity> Authenticate(const Request& req) {
    // Two schemes are accepted: Bearer with the operator token, and Device with a device's secret
    // plus its id in x-twinpix-device. Anything else, including no header at all, gives nullopt.
    // The keys looked up are in lower case, so the request's header names must be stored that way.
    auto it = req.headers.find("authorization");
    if (it == req.headers.end()) return std::nullopt;
    const std::string& auth = it->second;
    if (auth.rfind("Bearer ", 0) == 0) {
      // An empty operatorToken_ turns operator access off; without that test an empty token would
      // match an empty setting. Both prefixes, "Bearer " and "Device ", are 7 characters long,
      // hence substr(7) here and below.
      if (!api.operatorToken_.empty() && SameSecret(auth.substr(7), api.operatorToken_)) return Identity{true, ""};
      return std::nullopt;
    }
    if (auth.rfind("Device ", 0) != 0) return std::nullopt;
    auto dev = req.headers.find("x-twinpix-device");
    // The id becomes part of a store path below, so one that is no valid key is turned away before
    // it is used.
    if (dev == req.headers.end() || store_keys::KeyProblem(dev->second)) return std::nullopt;
    const std::string got = HashHex(std::string_view(auth).substr(7));
    const auto now = std::chrono::steady_clock::now();
    // sodium_memcmp needs equal lengths, so the size is tested first; a stored hash of another
    // length simply does not match.
    auto same = [&](const std::string& want) {
      return want.size() == got.size() && sodium_memcmp(want.data(), got.data(), want.size()) == 0;
    };
    {
      std::lock_guard lock(verifiedMu);
      auto v = verified.find(dev->second);
      // A fresh entry with another hash does not refuse the caller yet: the secret may have been
      // replaced in the store, so the check goes on to the record there.
      if (v != verified.end() && now < v->second.until && same(v->second.hash)) return Identity{false, dev->second};
    }
    json record = api.stores_.Take()->Get(PrivatePath({"devices", dev->second}));
    // An unknown device gives a record that is not an object, which stops the test before the hash
    // is looked up.
    const bool ok = record.is_object() && record["hash"].is_string() && same(record["hash"].get<std::string>());
    std::lock_guard lock(verifiedMu);
    if (!ok) {
      verified.erase(dev->second);
      return std::nullopt;
    }
    // Expired entries go first. If 4096 are still fresh the whole map is emptied, which keeps the
    // bound without tracking which entry is oldest.
    if (verified.size() >= kVerifiedMax) std::erase_if(verified, [&](const auto& e) { return !(now < e.second.until); });
    if (verified.size() >= kVerifiedMax) verified.clear();
    verified[dev->second] = Verified{got, now + kVerifiedFor};
    return Identity{false, dev->second};
  }

  Identity RequireIdentity(const Request& req) {
    auto id = Authenticate(req);
    if (!id) {
      // Guessing secrets costs the guesser its address's rate (a budget of its own, so the guesses
      // do not use up the registrations and sign-ins of the address).
      Limit(server_limits::FailedAuthBudget(req.peer));
      Refuse(401, "unauthenticated",
             "this needs a device's secret (X-Twinpix-Device and Authorization: Device ...) or the operator token");
    }
    return *id;
  }

  // The public reads count against the device whose secret they carry, else against the address:
  // a name alone is not a device, and spends nobody's budget.
  void PublicLimit(const Request& req) {
    auto id = Authenticate(req);
    if (id && id->op) return;
    Limit(id ? server_limits::DeviceBudget(id->device) : server_limits::AddressBudget(req.peer));
  }

  void Limit(const std::string& who, RateLimiter* limiter = nullptr) {
    int retry = 1;
    if (!(limiter ? *limiter : api.limiter_).Take(who, std::chrono::steady_clock::now(), retry)) {
      Response r = Error(429, "rate_limited", "too many requests; try again in " + std::to_string(retry) + " s");
      r.headers.emplace_back("Retry-After", std::to_string(retry));
      throw Refused{r};
    }
  }

  // ---- what a caller may see: other players' addresses are left out.

  static void StripRecord(json& record) {
    if (!record.is_object()) return;
    record.erase("Email");
    record.erase("BackUpEmail");
  }

  // Winners keep their fields for the game's list, their addresses shown as empty texts.
  static void MaskWinners(const std::vector<std::string>& keys, json& value) {
    auto mask = [](json& w) {
      if (!w.is_object()) return;
      for (const char* k : {"Email", "BackUpEmail"})
        if (w.contains(k)) w[k] = "";
    };
    if (keys.size() == 1 && value.is_object()) {
      for (auto& [k, w] : value.items()) mask(w);
    } else if (keys.size() == 2) {
      mask(value);
    } else if (keys.size() == 3 && (keys[2] == "Email" || keys[2] == "BackUpEmail") && !value.is_null()) {
      value = "";
    }
  }

  // The root, or a query of it, read one public top-level key at a time: the server's own part
  // (and, for a device, the push messages) is never loaded.
  json RootRead(const Identity& id, JsonStore& store, bool hasQuery, const StoreQuery& query) {
    if (hasQuery && query.order != StoreQuery::Order::Key)
      Refuse(400, "bad_request", "the root is ordered only by key");
    std::vector<std::string> names;
    for (auto& k : store.ChildKeys("/"))
      if (k != kPrivate && (id.op || k != "Messages")) names.push_back(std::move(k));
    if (hasQuery && query.limit != StoreQuery::Limit::None && names.size() > query.count) {
      if (query.limit == StoreQuery::Limit::First) names.resize(query.count);
      else names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(query.count));
    }
    json body = hasQuery ? json::array() : json::object();
    for (const auto& k : names) {
      json seen = View(id, {k}, store.Get(PathOf({k})));
      if (seen.is_null()) continue;
      if (hasQuery) body.push_back(json::array({k, std::move(seen)}));
      else body[k] = std::move(seen);
    }
    return !hasQuery && body.empty() ? json() : body;
  }

  // Push messages are a device's own: the first device to read or take a token's messages holds
  // the token from then on.
  bool OwnsMessages(JsonStore& store, const Identity& id, const std::string& token) {
    const std::string path = PrivatePath({"messageTokens", token});
    json owner = store.Get(path);
    if (owner.is_null()) {
      // A token without messages shows nothing and is taken by nobody, so reading made-up tokens
      // writes nothing.
      if (store.ChildKeys(PathOf({"Messages", token})).empty()) return true;
      if (store.CompareAndSet(path, nullptr, id.device, &owner)) return true;
    }
    return owner == json(id.device);
  }

  // What a device's write must meet besides the access rules: not blocked, its own messages. (Its
  // own record's fields and size are judged with the write itself, WriteOwnRecord.)
  void CheckDeviceWrite(JsonStore& store, const Identity& id, const std::vector<std::string>& keys) {
    // Through the cache: this server's own writes of the entry replace the copy at once.
    if (!store.GetCached(PathOf({"Blocked", id.device})).is_null())
      Refuse(403, "blocked", "this device is blocked; it writes nothing");
    if (keys.size() >= 2 && keys[0] == "Messages" && !OwnsMessages(store, id, keys[1]))
      Refuse(403, "forbidden", "these push messages are another device's");
  }

  static json View(const Identity& id, const std::vector<std::string>& keys, json value) {
    if (keys.empty() && value.is_object()) value.erase(kPrivate);
    if (id.op) return value;
    auto stripPlayers = [&](json& players) {
      if (!players.is_object()) return;
      for (auto& [k, v] : players.items())
        if (k != id.device) StripRecord(v);
    };
    if (!keys.empty() && keys[0] == "WinnersNew") MaskWinners(keys, value);
    if (keys.empty()) {
      if (value.is_object() && value.contains("UsersNew")) stripPlayers(value["UsersNew"]);
    } else if (keys[0] == "UsersNew") {
      if (keys.size() == 1) stripPlayers(value);
      else if (keys[1] != id.device) {
        if (keys.size() == 2) StripRecord(value);
        else if (keys[2] == "Email" || keys[2] == "BackUpEmail") value = nullptr;
      }
    }
    return value;
  }

  // ---- /db

  Response DbGet(const Identity& id, const std::vector<std::string>& keys, const request_target::Target& t) {
    bool hasQuery = false;
    Refusal why;
    auto query = request_target::DbQuery(t.query, hasQuery, why);
    if (!query) RefuseTarget(why);
    // The order of the players by their addresses would tell the addresses, a probe at a time.
    if (!id.op && keys.size() == 1 && keys[0] == "UsersNew" && query->order == StoreQuery::Order::Child &&
        (query->child == "Email" || query->child == "BackUpEmail"))
      Refuse(403, "forbidden", "players are not ordered by their addresses");
    if (!id.op && keys.size() == 1 && keys[0] == "WinnersNew" && query->order == StoreQuery::Order::Child &&
        (query->child == "Email" || query->child == "BackUpEmail"))
      Refuse(403, "forbidden", "winners are not ordered by their addresses");
    if (!id.op && !keys.empty() && keys[0] == "Messages" && keys.size() == 1)
      Refuse(403, "forbidden", "a device reads only its own push messages, /Messages/{its token}");
    auto store = api.stores_.Take();
    if (!id.op && keys.size() >= 2 && keys[0] == "Messages" && !OwnsMessages(*store, id, keys[1]))
      Refuse(403, "forbidden", "these push messages are another device's");
    json body;
    if (keys.empty()) {
      body = RootRead(id, *store, hasQuery, *query);
    } else if (hasQuery) {
      body = json::array();
      for (auto& child : store->Query(PathOf(keys), *query)) {
        if (keys.empty() && child.key == kPrivate) continue;
        std::vector<std::string> at = keys;
        at.push_back(child.key);
        json seen = View(id, at, std::move(child.value));
        if (!seen.is_null()) body.push_back(json::array({child.key, std::move(seen)}));
      }
    } else {
      body = View(id, keys, store->Get(PathOf(keys)));
    }
    Response r = Json(200, body);
    r.headers.emplace_back("ETag", ETagOf(body));
    return r;
  }

  // Where a device may write: in its own record (but not its Score), and removals of push
  // messages; anything else is refused.
  void CheckDeviceAccess(const Identity& id, const std::vector<std::string>& keys, const json& value) {
    if (keys.empty()) Refuse(403, "forbidden", "the root is written only with the operator token");
    const std::string& top = keys[0];
    const bool removal = value.is_null();
    if (top == "UsersNew") {
      if (keys.size() >= 3 && keys[1] == id.device && keys[2] == "Score")
        Refuse(403, "forbidden", "a score is earned through POST /wins, not written");
      if (keys.size() >= 2 && keys[1] == id.device) return;
      Refuse(403, "forbidden", "only device " + store_keys::Printable(keys.size() >= 2 ? keys[1] : "") +
                                   " may write its record");
    }
    // The weekly reset is the server's own: devices neither claim nor write any part of it.
    if (top == "WinnersNew" || top == "LastResetDate" || top == "ResetScore")
      Refuse(403, "forbidden", "the weekly reset is run by the server; devices do not write /" + top);
    if (top == "Messages" && keys.size() >= 2 && removal) return;
    if (top == "Blocked") Refuse(403, "forbidden", "Blocked is written only with the operator token");
    Refuse(403, "forbidden", "devices may not write /" + store_keys::Printable(top));
  }

  // The write itself, for operator and device alike: plain, or compare-and-set when it depends on
  // the value found (If-Match).
  Response Write(const Identity& id, const std::vector<std::string>& keys, json value, const std::string& ifMatch,
                 const json& answer) {
    auto store = api.stores_.Take();
    const std::string path = PathOf(keys);
    if (!id.op) {
      CheckDeviceAccess(id, keys, value);
      CheckDeviceWrite(*store, id, keys);
    }
    // Every write in a device's own record is judged against the record it finds and goes through
    // only while the record is still that one: writes judged apart could together pass its limits.
    if (!id.op && keys.size() >= 2 && keys[0] == "UsersNew" && keys[1] == id.device)
      return WriteOwnRecord(*store, id, keys, value, ifMatch, answer);
    const bool conditional = !ifMatch.empty();
    // The operator's writes are not checked, but the index of names follows them where one record
    // is written (the whole players node or tree: each record's name claimed if free).
    const std::string nameBefore = id.op ? name_index::NameBeforeOperatorWrite(*store, keys) : "";
    if (keys.empty()) {
      Response r = WriteRoot(*store, id, value, ifMatch);
      if (r.status == 200) name_index::AfterOperatorWrite(*store, keys, value, "");
      return r;
    }
    if (!conditional) {
      store->Set(path, value);
    } else {
      for (int attempt = 0;; ++attempt) {
        json current = store->Get(path);
        if (ETagOf(View(id, keys, current)) != ifMatch) return PreconditionFailed(id, keys, current);
        if (store->CompareAndSet(path, current, value)) break;
        if (attempt >= 10) Refuse(503, "unavailable", "the value kept changing; try again");
      }
    }
    if (id.op) name_index::AfterOperatorWrite(*store, keys, value, nameBefore);
    Response r = Json(200, answer);
    if (!keys.empty()) r.headers.emplace_back("ETag", ETagOf(View(id, keys, value)));
    return r;
  }

  // A device's write in its own record: the record, and the index entries of its old and new
  // name when the write changes its Name, in one transaction, so two devices after one name
  // cannot both get it. The transaction holds only while the record is the one the write was
  // judged by and the device is not blocked, so writes judged apart cannot together pass the
  // record's limits.
  Response WriteOwnRecord(JsonStore& store, const Identity& id, const std::vector<std::string>& keys,
                          const json& value, const std::string& ifMatch, const json& answer) {
    const std::string recordPath = name_index::RecordPath(id.device);
    // The first try judges by the process's copy of the record, which may be behind another
    // instance's write: a try that finds the record changed, or would refuse, runs again on the
    // record as stored.
    bool fresh = false;
    for (int attempt = 0;; ++attempt) {
      if (attempt > 10) Refuse(503, "unavailable", "the value kept changing; try again");
      if (fresh && !store.Get(PathOf({"Blocked", id.device})).is_null())
        Refuse(403, "blocked", "this device is blocked; it writes nothing");
      const json record = fresh ? store.Get(recordPath) : store.GetCached(recordPath);
      try {
        auto done = TryOwnRecordWrite(store, id, keys, record, value, ifMatch, answer);
        if (done && (done->status == 200 || fresh)) return *done;
      } catch (const Refused&) {
        if (fresh) throw;
      }
      fresh = true;
    }
  }

  // One try of WriteOwnRecord against `record`: the answer, or nothing when the store no longer
  // held that record (or the name entries read) at the write. Throws the refusal it judges.
  std::optional<Response> TryOwnRecordWrite(JsonStore& store, const Identity& id, const std::vector<std::string>& keys,
                                            const json& record, const json& value, const std::string& ifMatch,
                                            const json& answer) {
    const std::string recordPath = name_index::RecordPath(id.device);
    const std::vector<std::string> below(keys.begin() + 2, keys.end());
    const size_t cap = static_cast<size_t>(api.settings_.Int("limits.record_bytes"));
    if (auto p = record_rules::WriteProblem(record, below, value, cap))
      Refuse(p->tooLarge ? 413 : 400, p->tooLarge ? "too_large" : "invalid_value", p->message);
    json current = record;
    for (const auto& k : below) {
      if (!current.is_object() || !current.contains(k)) {
        current = nullptr;
        break;
      }
      current = json(current[k]);
    }
    if (!ifMatch.empty() && ETagOf(View(id, keys, current)) != ifMatch) return PreconditionFailed(id, keys, current);
    if (below.empty()) {
      const json was = record.is_object() && record.contains("Score") ? record["Score"] : json();
      const json will = value.is_object() && value.contains("Score") ? value["Score"] : json();
      if (was != will) Refuse(403, "forbidden", "a score is earned through POST /wins; a record write keeps it as stored");
    }
    const std::string was = record_rules::NameOf(record);
    const std::string will = record_rules::NameOf(record_rules::Apply(record, below, value));
    std::vector<JsonStore::PathValue> expected{{recordPath, record}, {PathOf({"Blocked", id.device}), nullptr}};
    std::vector<JsonStore::PathValue> writes{{PathOf(keys), value}};
    if (was != will) {
      if (const std::string entry = name_index::EntryPath(will); !entry.empty()) {
        const json holder = store.Get(entry);
        expected.push_back({entry, holder});
        if (holder.is_string() && holder != json(id.device) && !store_keys::KeyProblem(holder.get<std::string>())) {
          const std::string other = holder.get<std::string>();
          const json otherName = store.Get(name_index::NamePath(other));
          if (otherName == json(will) && !WeeklyJob::IsSeedKey(other))
            Refuse(409, "name_taken", "another player has the name \"" + store_keys::Printable(will) + "\"");
          // An entry left behind (its record has another name now) is free; its holder taking
          // the name back meanwhile fails this write.
          expected.push_back({name_index::NamePath(other), otherName});
        }
        writes.push_back({entry, id.device});
      }
      if (const std::string old = name_index::EntryPath(was); !old.empty() && store.Get(old) == json(id.device)) {
        expected.push_back({old, id.device});
        writes.push_back({old, nullptr});
      }
    }
    if (!store.Apply(expected, writes)) return std::nullopt;
    Response r = Json(200, answer);
    r.headers.emplace_back("ETag", ETagOf(View(id, keys, value)));
    return r;
  }

  // Sends the current value and its tag along with the 412, so the caller can redo its change
  // without another read. The value goes through View, as in a GET, so hidden addresses stay
  // hidden here too.
  Response PreconditionFailed(const Identity& id, const std::vector<std::string>& keys, const json& current) {
    json seen = View(id, keys, current);
    Response r = Json(412, json{{"error", "the value has changed since it was read"},
                                {"kind", "precondition_failed"},
                                {"current", seen}});
    r.headers.emplace_back("ETag", ETagOf(seen));
    return r;
  }

  // The whole tree (operator only): the server's own part stays as it is.
  Response WriteRoot(JsonStore& store, const Identity& id, json value, const std::string& ifMatch) {
    if (!id.op) Refuse(403, "forbidden", "the root is written only with the operator token");
    if (value.is_object() && value.contains(kPrivate))
      Refuse(403, "forbidden", "the key " + std::string(kPrivate) + " is the server's own");
    bool changed = false;
    json seenCurrent;
    // Returning nullopt gives up the transaction. `changed` tells that case, answered with 412,
    // from a commit that did not go through, answered with 503.
    auto result = store.Transaction("/", [&](const json& current) -> std::optional<json> {
      if (!ifMatch.empty() && ETagOf(View(id, {}, current)) != ifMatch) {
        changed = true;
        seenCurrent = current;
        return std::nullopt;
      }
      // A null body clears the tree, but the result must still be an object to take the private
      // part.
      json next = value.is_null() ? json::object() : value;
      // The private part is copied from the value the transaction read. Without this line a write
      // of the root would wipe the device secrets, accounts, files and configuration.
      if (current.is_object() && current.contains(kPrivate)) next[kPrivate] = current[kPrivate];
      return next;
    });
    if (changed) return PreconditionFailed(id, {}, seenCurrent);
    if (!result.committed) Refuse(503, "unavailable", "the tree kept changing; try again");
    return Json(200, value);
  }

  Response Db(const Request& req, const request_target::Target& t) {
    Refusal why;
    auto keys = request_target::DbKeys(std::string_view(t.path).substr(3), why);
    if (!keys) RefuseTarget(why);
    if (!keys->empty() && (*keys)[0] == kPrivate)
      Refuse(403, "forbidden", "the key " + std::string(kPrivate) + " is the server's own");
    Identity id = RequireIdentity(req);
    if (!id.op) Limit("d:" + id.device);
    if (req.method == "GET") return DbGet(id, *keys, t);
    if (req.method != "PUT" && req.method != "POST" && req.method != "DELETE")
      Refuse(405, "bad_request", "/db takes GET, PUT, POST and DELETE");
    if (!t.query.empty()) Refuse(400, "bad_request", "writes take no query parameters");
    std::string ifMatch;
    if (auto it = req.headers.find("if-match"); it != req.headers.end()) ifMatch = it->second;
    json value;
    if (req.method != "DELETE") {
      if (req.bodyTooLarge) Refuse(413, "too_large", "a /db body is at most " + api.settings_.String("limits.tree_body_bytes") + " bytes");
      if (request_target::JsonNesting(req.body, 2 * store_keys::kMaxDepth) > 2 * store_keys::kMaxDepth)
        Refuse(400, "too_deep", "the value nests deeper than the tree allows (32 levels)");
      value = json::parse(req.body, nullptr, false);
      if (value.is_discarded() && !store_keys::ValidUtf8(req.body))
        Refuse(400, "invalid_value", "the body is not valid UTF-8");
      if (value.is_discarded()) Refuse(400, "bad_request", "the body is not JSON");
      if (auto problem = record_rules::ValueProblem(value)) Refuse(400, "invalid_value", *problem);
    }
    if (req.method == "POST") {
      if (!ifMatch.empty()) Refuse(400, "bad_request", "a push takes no If-Match");
      std::vector<std::string> at = *keys;
      at.push_back(push_keys::Next());
      if (at.size() > store_keys::kMaxDepth) Refuse(400, "too_deep", "the path is more than 32 levels deep");
      json stored = JsonStore::Normalize(value, at.size());
      Response r = Write(id, at, stored, "", json{{"name", at.back()}});
      r.headers.clear();
      return r;
    }
    json stored = JsonStore::Normalize(value, keys->size());
    if (keys->empty() && !stored.is_null() && !stored.is_object())
      Refuse(400, "bad_request", "the root holds only an object");
    return Write(id, *keys, stored, ifMatch, stored);
  }

  // ---- /files

  static std::string FileKey(const std::vector<std::string>& keys) {
    // Joins the path and escapes it into one key, so a file is a single entry and not a branch:
    // {"UsersNew", "d1"} gives "UsersNew%2Fd1".
    std::string joined;
    for (const auto& k : keys) joined += (joined.empty() ? "" : "/") + k;
    return AsKey(joined);
  }

  Response Files(const Request& req, const request_target::Target& t) {
    Refusal why;
    auto keys = request_target::FileKeys(std::string_view(t.path).substr(6), why);
    if (!keys) RefuseTarget(why);
    const std::string key = FileKey(*keys);
    if (store_keys::KeyProblem(key)) Refuse(400, "invalid_key", "the file path is too long");
    Identity id = RequireIdentity(req);
    if (!id.op) Limit("d:" + id.device);
    const size_t cap = static_cast<size_t>(api.settings_.Int("limits.file_body_bytes"));
    const std::string path = PrivatePath({"files", key});
    if (req.method == "GET") {
      size_t max = cap;
      if (!request_target::FileMax(t.query, cap, max, why)) RefuseTarget(why);
      json f = api.stores_.Take()->Get(path);
      if (!f.is_object() || !f["data"].is_string()) Refuse(404, "not_found", "no file at this path");
      if (f.value("size", size_t{0}) > max)
        Refuse(413, "object_too_large", "the file is larger than " + std::to_string(max) + " bytes");
      Response r;
      r.contentType = "application/octet-stream";
      if (!FromBase64(f["data"].get<std::string>(), r.body)) Refuse(503, "unavailable", "the stored file is damaged");
      return r;
    }
    if (req.method != "PUT" && req.method != "DELETE") Refuse(405, "bad_request", "/files takes GET, PUT and DELETE");
    if (!t.query.empty()) Refuse(400, "bad_request", "writes take no query parameters");
    if (!id.op && !(keys->size() == 2 && (*keys)[0] == "UsersNew" && (*keys)[1] == id.device))
      Refuse(403, "forbidden", "a device writes only its own picture, /files/UsersNew/{its id}");
    if (!id.op && !api.stores_.Take()->GetCached(PathOf({"Blocked", id.device})).is_null())
      Refuse(403, "blocked", "this device is blocked; it writes nothing");
    if (!id.op && req.method == "PUT" && !req.bodyTooLarge && !server_limits::LooksLikePicture(req.body))
      Refuse(415, "not_a_picture", "a player's picture is a PNG or JPEG image");
    if (req.method == "DELETE") {
      api.stores_.Take()->Remove(path);
      return Json(200, nullptr);
    }
    if (req.bodyTooLarge || req.body.size() > cap)
      Refuse(413, "too_large", "a file is at most " + std::to_string(cap) + " bytes");
    api.stores_.Take()->Set(path, json{{"data", Base64(req.body)}, {"size", req.body.size()}});
    return Json(200, json{{"size", req.body.size()}});
  }

  // ---- devices and accounts

  json BodyObject(const Request& req) {
    // Shared by the endpoints that take a JSON object. A body that does not parse is a discarded
    // value and so not an object, which lets one test below catch both cases.
    if (req.bodyTooLarge) Refuse(413, "too_large", "the body is too large");
    if (request_target::JsonNesting(req.body, 2 * store_keys::kMaxDepth) > 2 * store_keys::kMaxDepth)
      Refuse(400, "too_deep", "the body nests too deeply");
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) Refuse(400, "bad_request", "the body is not a JSON object");
    return body;
  }

  Response Devices(const Request& req) {
    if (req.method != "POST") Refuse(405, "bad_request", "/devices takes POST");
    json body = BodyObject(req);
    if (!body["device"].is_string()) Refuse(400, "bad_request", "the body is {\"device\": \"<id>\"}");
    const std::string device = body["device"].get<std::string>();
    if (auto problem = store_keys::KeyProblem(device)) Refuse(400, "invalid_key", "device id: " + *problem);
    // The seed entries of the board are the weekly reset's, not a player's record.
    if (WeeklyJob::IsSeedKey(device)) Refuse(403, "forbidden", "device id: \"" + device + "\" is an entry of the board's own");
    const std::string secret = RandomUrlSafe(32);
    json record{{"hash", HashHex(secret)}, {"created", Millis(Now())}};
    json found;
    if (!api.stores_.Take()->CompareAndSet(PrivatePath({"devices", device}), nullptr, record, &found)) {
      if (found.is_object() && found.value("revoked", false)) Refuse(403, "revoked", "this device id has been revoked");
      Refuse(409, "device_exists", "this device id has a secret already");
    }
    return Json(201, json{{"device", device}, {"secret", secret}});
  }

  // DELETE /devices/{id} (operator): the device's secret stops working, its id cannot be registered
  // again, and it is blocked.
  Response Revoke(const Request& req, const request_target::Target& t) {
    Identity id = RequireIdentity(req);
    if (!id.op) Refuse(403, "forbidden", "devices are revoked only with the operator token");
    if (req.method != "DELETE") Refuse(405, "bad_request", "/devices/{id} takes DELETE");
    Refusal why;
    auto keys = request_target::FileKeys(std::string_view(t.path).substr(9), why);
    if (!keys) RefuseTarget(why);
    if (keys->size() != 1) Refuse(400, "invalid_key", "the path is /devices/{id}");
    const std::string& device = (*keys)[0];
    auto store = api.stores_.Take();
    store->Set(PrivatePath({"devices", device}), json{{"revoked", true}, {"at", Millis(Now())}});
    store->Set(PathOf({"Blocked", device}), true);
    {
      std::lock_guard lock(verifiedMu);
      verified.erase(device);
    }
    return Json(200, json{{"device", device}, {"revoked", true}});
  }

  std::string DummyHash() {
    static const std::string hash = [] {
      char out[crypto_pwhash_STRBYTES] = {};
      (void)!crypto_pwhash_str_alg(out, "no account", 10, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                   crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
      return std::string(out);
    }();
    return hash;
  }

  // One of the few password hashes that may run at once; refused while all are taken.
  class HashSlot {
   public:
    explicit HashSlot(std::atomic<int>& running) : running_(running) {
      if (running_.fetch_add(1) >= kHashingAtOnce) {
        running_.fetch_sub(1);
        Response r = Error(503, "unavailable", "the server is busy checking passwords; try again in 1 s");
        r.headers.emplace_back("Retry-After", "1");
        throw Refused{r};
      }
    }
    ~HashSlot() { running_.fetch_sub(1); }
    HashSlot(const HashSlot&) = delete;
    HashSlot& operator=(const HashSlot&) = delete;

   private:
    std::atomic<int>& running_;
  };

  Response Accounts(const Request& req, const std::string& what) {
    if (req.method != "POST") Refuse(405, "bad_request", "/accounts takes POST");
    json body = BodyObject(req);
    if (!body["email"].is_string() || !body["password"].is_string())
      Refuse(400, "bad_request", "the body is {\"email\": \"...\", \"password\": \"...\"}");
    const std::string email = body["email"].get<std::string>(), password = body["password"].get<std::string>();
    const std::string path = PrivatePath({"accounts", AsKey(Lower(email))});
    if (what == "create") {
      if (!PlausibleEmail(email)) Refuse(400, "invalid_email", "not an e-mail address");
      if (password.size() < 6) Refuse(400, "weak_password", "a password needs at least 6 characters");
      if (password.size() > 4096) Refuse(400, "weak_password", "a password is at most 4096 characters");
      Limit(server_limits::AddressBudget(req.peer), &passwords);
      HashSlot slot(hashing);
      char hash[crypto_pwhash_STRBYTES];
      if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        Refuse(503, "unavailable", "the password could not be hashed");
      const std::string uid = NewUid();
      if (!api.stores_.Take()->CompareAndSet(path, nullptr, json{{"email", email}, {"uid", uid}, {"hash", hash}}))
        Refuse(409, "email_already_in_use", "the address has an account already");
      return Json(200, json{{"uid", uid}, {"email", email}});
    }
    if (what != "signin") Refuse(404, "not_found", "no such endpoint");
    Limit(server_limits::AddressBudget(req.peer), &passwords);
    HashSlot slot(hashing);
    json account = PlausibleEmail(email) ? api.stores_.Take()->Get(path) : json();
    const bool known = account.is_object() && account["hash"].is_string();
    // An unknown address costs one verification too, so the answer's time does not tell it apart.
    const std::string against = known ? account["hash"].get<std::string>() : DummyHash();
    const bool ok = crypto_pwhash_str_verify(against.c_str(), password.data(), password.size()) == 0;
    if (!known || !ok) Refuse(400, "invalid_credentials", "wrong e-mail address or password");
    return Json(200, json{{"uid", account.value("uid", "")}, {"email", account.value("email", "")}});
  }

  // ---- configuration and analytics

  Response Config(const Request& req) {
    const std::string path = PrivatePath({"config"});
    // Reading needs no identity, so a game can fetch its configuration before it has registered.
    if (req.method == "GET") {
      json c = api.stores_.Take()->Get(path);
      return Json(200, c.is_object() ? c : json::object());
    }
    if (req.method != "PUT") Refuse(405, "bad_request", "/config takes GET and PUT");
    Identity id = RequireIdentity(req);
    if (!id.op) Refuse(403, "forbidden", "remote configuration is written only with the operator token");
    json body = BodyObject(req);
    for (const auto& [k, v] : body.items()) {
      if (auto problem = store_keys::KeyProblem(k)) Refuse(400, "invalid_key", *problem);
      // Null counts as primitive in this JSON library, hence the second test. Objects and arrays
      // are refused, which keeps the configuration flat.
      if (!v.is_primitive() || v.is_null()) Refuse(400, "bad_request", "configuration values are numbers, text or booleans");
    }
    // Replaces the whole configuration: a name left out of the body is gone afterwards.
    api.stores_.Take()->Set(path, body);
    return Json(200, body);
  }

  Response Analytics(const Request& req, const request_target::Target& t) {
    Identity id = RequireIdentity(req);
    if (!id.op) Limit("d:" + id.device);
    if (t.path == "/analytics/counts") {
      if (req.method != "GET") Refuse(405, "bad_request", "/analytics/counts takes GET");
      if (!id.op) Refuse(403, "forbidden", "the counts are read only with the operator token");
      json c = api.stores_.Take()->Get(PrivatePath({"analytics", "counts"}));
      return Json(200, c.is_object() ? c : json::object());
    }
    if (t.path != "/analytics") Refuse(404, "not_found", "no such endpoint");
    if (req.method != "POST") Refuse(405, "bad_request", "/analytics takes POST");
    json body = BodyObject(req);
    const json& events = body["events"];
    if (!events.is_array()) Refuse(400, "bad_request", "the body is {\"events\": [{\"name\": ..., \"params\": {...}}]}");
    if (events.size() > static_cast<size_t>(api.settings_.Int("limits.analytics_events")))
      Refuse(413, "too_large", "at most " + api.settings_.String("limits.analytics_events") + " events at once");
    for (const auto& e : events) {
      if (!e.is_object() || !e.contains("name") || !e["name"].is_string())
        Refuse(400, "bad_request", "every event has a name");
      if (auto problem = store_keys::KeyProblem(e["name"].get<std::string>()))
        Refuse(400, "invalid_key", "event name: " + *problem);
      if (e.contains("params") && !e["params"].is_object()) Refuse(400, "bad_request", "an event's params are an object");
      if (e.contains("params") && e["params"].dump().size() > kMaxEventParamsBytes)
        Refuse(413, "too_large", "an event's params are at most " + std::to_string(kMaxEventParamsBytes) + " bytes of JSON");
    }
    // Every event is kept: each counts as one of the device's requests (the game sends them one
    // at a time), so a batch cannot store a hundred times the device's rate.
    if (!id.op)
      for (size_t i = 1; i < events.size(); ++i) Limit("d:" + id.device);
    auto store = api.stores_.Take();
    const int64_t at = Millis(Now());
    for (const auto& e : events) {
      const std::string name = e["name"].get<std::string>();
      // Parameters are kept as their JSON text: their names need not be keys of the tree.
      store->Push(PrivatePath({"analytics", "events"}),
                  json{{"name", name}, {"params", e.value("params", json::object()).dump()}, {"device", id.device},
                       {"at", at}});
      store->Transaction(PrivatePath({"analytics", "counts", name}), [](const json& n) -> std::optional<json> {
        return json(n.is_number_integer() ? n.get<int64_t>() + 1 : 1);
      });
    }
    return Json(200, json{{"stored", events.size()}});
  }

  // ---- world time, country, pictures

  Response WorldTime() {
    using namespace std::chrono;
    const auto now = Now();
    std::string iso = Clock::FormatIso8601(now);  // ...Z
    // The Z is removed because a fraction and the offset "+00:00" follow: with 12345 microseconds,
    // a time ending in "10:00:05Z" becomes "10:00:05.012345+00:00".
    iso.pop_back();
    auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    // For times before 1970 the remainder is negative: -1 becomes 999999.
    if (micros < 0) micros += 1000000;
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros));
    return Json(200, json{{"datetime", iso + fraction + "+00:00"},
                          {"utc_datetime", iso + fraction + "+00:00"},
                          {"timezone", "Etc/UTC"},
                          {"day_of_week", Clock::DayOfWeek(now)},
                          {"unixtime", duration_cast<seconds>(now.time_since_epoch()).count()}});
  }

  Response Country(const Request& req) {
    std::string country = api.settings_.String("geoip.default_country");
    {
      // The lock covers both the one-time opening and the lookup, so requests take turns using
      // `geo`.
      std::lock_guard lock(geoMu);
      if (!geoLooked) {
        geoLooked = true;
        const std::string file = api.settings_.String("geoip.database");
        if (std::ifstream(file)) geo = GeoIP_open(file.c_str(), GEOIP_MEMORY_CACHE);
      }
      // An IPv4 caller on an IPv6 socket shows as ::ffff:a.b.c.d.
      std::string peer = req.peer.rfind("::ffff:", 0) == 0 ? req.peer.substr(7) : req.peer;
      // Callers with a plain IPv6 address, and every caller when no database was opened, keep the
      // default country. The reply's status is "success" either way.
      if (geo && !peer.empty() && peer.find(':') == std::string::npos) {
        if (const char* name = GeoIP_country_name_by_addr(geo, peer.c_str())) country = name;
      }
    }
    return Json(200, json{{"country", country}, {"status", "success"}});
  }

  Response Content(const Request& req, const request_target::Target& t) {
    const std::string dir = api.settings_.String("server.content");
    auto picture = request_target::ParseContentPath(std::string_view(t.path).substr(8));
    if (dir.empty() || !picture) Refuse(404, "not_found", "no such picture");
    const std::string file = dir + "/" + picture->category + "/" + picture->type + "/" + picture->index + ".jpg";
    // Pictures are public and change only when the content is made again: cacheable, and checked
    // by their size and time.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    const auto time = std::filesystem::last_write_time(file, ec);
    if (ec) Refuse(404, "not_found", "no such picture");
    const std::string etag = "\"" + std::to_string(size) + "-" + std::to_string(time.time_since_epoch().count()) + "\"";
    const auto cache = std::make_pair(std::string("Cache-Control"), std::string("public, max-age=86400"));
    if (auto it = req.headers.find("if-none-match"); it != req.headers.end() && it->second == etag) {
      Response r;
      r.status = 304;
      r.contentType = "image/jpeg";
      r.headers = {cache, {"ETag", etag}};
      return r;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) Refuse(404, "not_found", "no such picture");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    Response r;
    r.body = bytes.str();
    if (r.body.size() > kMaxPictureBytes) Refuse(404, "not_found", "no such picture");
    r.contentType = "image/jpeg";
    r.headers = {cache, {"ETag", etag}};
    return r;
  }

  // The whole store, `~server` included, goes only to the operator and comes only from it.
  Response Backup(const Request& req) {
    Identity id = RequireIdentity(req);
    if (!id.op) Refuse(403, "forbidden", "backups are taken and restored only with the operator token");
    Response r = BackupRoute(req, api.settings_, api.stores_);
    if (req.method == "PUT" && r.status == 200) {
      // Secrets remembered from before the restore must be checked against the restored ones.
      std::lock_guard lock(verifiedMu);
      verified.clear();
    }
    return r;
  }

  // ---- the weekly reset and the wins

  // The week's reset, run when it is due (by the server's clock); true once it is done.
  bool WeekReady() {
    if (weekly.KnownDone(Now())) return true;
    return weekly.Run(*api.stores_.Take(), Now());
  }

  Response WinRoutes(const Request& req, const request_target::Target& t) {
    const std::string& p = t.path;
    Identity id = RequireIdentity(req);
    if (!id.op) Limit("d:" + id.device);
    if (p == "/wins" || p == "/unlocks") {
      if (id.op) Refuse(403, "forbidden", "wins and unlocks are reported by devices");
      if (req.method != "POST") Refuse(405, "bad_request", p + " takes POST");
      json body = BodyObject(req);
      if (p == "/unlocks") return wins.Unlock(*api.stores_.Take(), id.device, body, Now());
      if (!WeekReady()) Refuse(503, "unavailable", "the weekly reset has not finished; try again");
      return wins.Report(*api.stores_.Take(), id.device, body, Now());
    }
    if (!id.op) Refuse(403, "forbidden", "this needs the operator token");
    if (p == "/weekly/run") {
      if (req.method != "POST") Refuse(405, "bad_request", "/weekly/run takes POST");
      const bool done = WeekReady();
      return Json(done ? 200 : 503, json{{"done", done}, {"ResetScore", api.stores_.Take()->Get("/ResetScore")}});
    }
    if (p == "/winners") {
      if (req.method != "GET") Refuse(405, "bad_request", "/winners takes GET");
      json all = api.stores_.Take()->Get(PrivatePath({"winners"}));
      return Json(200, all.is_object() ? all : json::object());
    }
    // /wins/{device} and /wins/{device}/void, the device one %-encoded key as everywhere else: an
    // id a device registered with a space or an accent must be as easy to void as any other.
    Refusal why;
    auto keys = request_target::FileKeys(std::string_view(p).substr(6), why);
    if (!keys) RefuseTarget(why);
    const bool isVoid = keys->size() == 2 && (*keys)[1] == "void";
    if (keys->size() != (isVoid ? 2u : 1u)) Refuse(400, "invalid_key", "the path is /wins/{device}[/void]");
    const std::string rest = (*keys)[0];
    if (!isVoid) {
      if (req.method != "GET") Refuse(405, "bad_request", "/wins/{device} takes GET");
      return Json(200, wins.History(*api.stores_.Take(), rest));
    }
    if (req.method != "POST") Refuse(405, "bad_request", "/wins/{device}/void takes POST");
    std::string week = WeeklyJob::MondayOf(Now());
    if (req.bodyTooLarge || !req.body.empty()) {  // a body dropped as too large is no "this week"
      json body = BodyObject(req);
      if (body.contains("week")) {
        Clock::TimePoint day;
        if (!body["week"].is_string() || !Clock::ParseIso8601(body["week"].get<std::string>() + "T00:00:00Z", day))
          Refuse(400, "bad_request", "the body is {\"week\": \"yyyy-MM-dd\"}");
        week = WeeklyJob::MondayOf(day);
      }
    }
    return Json(200, wins.Void(*api.stores_.Take(), rest, week, Now()));
  }

  // GET /board/around/{device}: any caller with a device's secret or the operator token; the
  // device part is one key of the tree, %-decoded.
  Response Board(const Request& req, const request_target::Target& t) {
    constexpr std::string_view kAround = "/board/around/";
    if (t.path.rfind(kAround, 0) != 0) Refuse(404, "not_found", "no such endpoint");
    Identity id = RequireIdentity(req);
    if (!id.op) Limit("d:" + id.device);
    if (req.method != "GET") Refuse(405, "bad_request", "/board/around/{device} takes GET");
    if (!t.query.empty()) Refuse(400, "bad_request", "/board/around/{device} takes no query parameters");
    Refusal why;
    auto keys = request_target::FileKeys(std::string_view(t.path).substr(kAround.size()), why);
    if (!keys) RefuseTarget(why);
    if (keys->size() != 1) Refuse(400, "invalid_key", "the path is /board/around/{device}");
    return Json(200, board_rank::Answer(*api.stores_.Take(), (*keys)[0]));
  }

  Response Dispatch(const Request& req) {
    Refusal why;
    auto t = request_target::ParseTarget(req.target, why);
    if (!t) RefuseTarget(why);
    const std::string& p = t->path;
    auto starts = [&](std::string_view prefix) { return p.rfind(prefix, 0) == 0; };
    if (p == "/healthz") return Json(200, json{{"status", "ok"}});
    if (p == "/metrics") {
      if (!RequireIdentity(req).op) Refuse(403, "forbidden", "/metrics is read with the operator token");
      Response r;
      r.contentType = "text/plain; version=0.0.4";
      r.body = api.metrics_.Render();
      return r;
    }
    // The console's page is public; what it shows needs the operator token.
    if (p == "/console" || starts("/console/")) {
      if (console::IsPage(p)) {
        if (req.method != "GET" && req.method != "HEAD") Refuse(405, "bad_request", "the console's files take GET");
        return console::Page(p);
      }
      if (!starts("/console/api/")) Refuse(404, "not_found", "no such page");
      if (!RequireIdentity(req).op) Refuse(403, "forbidden", "the console needs the operator token");
      WeekReady();
      return console::Data(req, *t, api.stores_, wins, Now());
    }
    if (p == "/play" || starts("/play/")) return PlayRoute(req, p, api.settings_.String("server.page"));
    // The server's own clock runs the weekly reset, at the first request of a new week.
    WeekReady();
    if (p == "/wins" || p == "/unlocks" || starts("/wins/") || p == "/winners" || p == "/weekly/run")
      return WinRoutes(req, *t);
    if (starts("/db/")) return Db(req, *t);
    if (starts("/board/")) return Board(req, *t);
    if (starts("/files/")) return Files(req, *t);
    if (p == "/analytics" || p == "/analytics/counts") return Analytics(req, *t);
    if (p == "/backup") return Backup(req);
    // Registering and signing in count against the caller's address; the public reads against
    // the device a game names, as many games can share one address.
    if (starts("/devices/")) return Revoke(req, *t);
    if (p == "/devices" || starts("/accounts/")) {
      Limit(server_limits::AddressBudget(req.peer));
      if (p == "/devices") return Devices(req);
      if (p == "/accounts/create") return Accounts(req, "create");
      if (p == "/accounts/signin") return Accounts(req, "signin");
      Refuse(404, "not_found", "no such endpoint");
    }
    // Pictures are outside every budget: a game's first run fetches hundreds at once.
    if (!starts("/content/")) PublicLimit(req);
    if (p == "/config") return Config(req);
    if (req.method != "GET" && req.method != "HEAD") Refuse(404, "not_found", "no such endpoint");
    if (p == "/api/timezone/utc" || p == "/api/ip") return WorldTime();
    if (p == "/json/" || p == "/json") return Country(req);
    if (starts("/content/")) return Content(req, *t);
    Refuse(404, "not_found", "no such endpoint");
  }
};

// ---------------------------------------------------------------- Api

Api::Api(const ServerSettings& settings, std::function<std::unique_ptr<JsonStore>()> openStore, std::string operatorToken)
    : settings_(settings),
      stores_(std::move(openStore), static_cast<size_t>(std::max(1LL, settings.Int("server.db_connections")))),
      operatorToken_(std::move(operatorToken)),
      limiter_(static_cast<double>(settings.Int("limits.rate_per_s")), static_cast<double>(settings.Int("limits.rate_burst"))),
      impl_(std::make_unique<Impl>(*this)) {
  server_limits::CheckSettings(settings);
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  const std::string now = settings.String("clock.now");
  if (!now.empty()) {
    Clock::TimePoint t;
    if (!Clock::ParseIso8601(now, t)) throw std::invalid_argument("clock.now is not an ISO 8601 time: " + now);
    clock_ = ServerClock(t);
  }
  // What a new deployment needs before the first game arrives: the weekly flag armed and the
  // shipped remote configuration.
  auto store = stores_.Take();
  store->CompareAndSet("/ResetScore/IsReset", nullptr, false);
  // Its first week begins now: the first reset is next Monday's.
  store->CompareAndSet("/LastResetDate", nullptr, WeeklyJob::MondayOf(clock_.Now()));
  store->CompareAndSet(PrivatePath({"config"}), nullptr, kShippedConfig);
  // Records stored before the index of names (or by a tool beside the server) get their entries.
  if (const size_t made = name_index::Build(*store))
    Log::Info("names: " + std::to_string(made) + " player names entered in the index");
}

Api::~Api() = default;

std::string Api::Route(const std::string& target) {
  std::string_view p(target);
  p = p.substr(0, p.find('?'));
  static const std::vector<std::pair<std::string_view, std::string>> kRoutes = {
      {"/db/", "db"},           {"/files/", "files"},       {"/devices", "devices"}, {"/accounts/", "accounts"},
      {"/config", "config"},    {"/analytics", "analytics"}, {"/api/", "time"},      {"/json", "geoip"},
      {"/content/", "content"}, {"/healthz", "healthz"},    {"/metrics", "metrics"},
      {"/backup", "backup"},    {"/board/", "board"},     {"/play", "play"},
      {"/wins", "wins"},  {"/unlocks", "wins"}, {"/winners", "wins"},   {"/weekly/", "weekly"},
      {"/console", "console"}};
  for (const auto& [prefix, name] : kRoutes)
    if (p.rfind(prefix, 0) == 0) return name;
  return "other";
}

size_t Api::BodyLimit(const std::string& method, const std::string& target,
                      const std::map<std::string, std::string>* headers) const {
  const std::string route = Route(target);
  if (route == "db") return static_cast<size_t>(settings_.Int("limits.tree_body_bytes"));
  if (route == "files") return static_cast<size_t>(settings_.Int("limits.file_body_bytes"));
  if (route == "backup" && headers) {
    auto auth = headers->find("authorization");
    if (auth != headers->end() && auth->second.rfind("Bearer ", 0) == 0 && !operatorToken_.empty() &&
        SameSecret(auth->second.substr(7), operatorToken_))
      return static_cast<size_t>(settings_.Int("limits.backup_body_bytes"));
  }
  return static_cast<size_t>(settings_.Int("limits.other_body_bytes"));
}

Response Api::Handle(const Request& request) {
  const auto start = std::chrono::steady_clock::now();
  Response r;
  try {
    r = impl_->Dispatch(request);
  } catch (const Refused& refused) {
    r = refused.response;
  } catch (const StoreError& e) {
    switch (e.kind()) {
      case StoreError::Kind::BadKey: r = Error(400, "invalid_key", e.what()); break;
      case StoreError::Kind::TooDeep: r = Error(400, "too_deep", e.what()); break;
      case StoreError::Kind::BadValue: r = Error(400, "bad_request", e.what()); break;
      case StoreError::Kind::Storage:
        Log::Error(std::string("store: ") + e.what());
        r = Error(503, "unavailable", "the store is not available");
        break;
    }
  } catch (const nlohmann::json::exception& e) {
    r = Error(400, "bad_request", std::string("the JSON cannot be used: ") + e.what());
  } catch (const std::exception& e) {
    Log::Error(std::string("request failed: ") + e.what());
    r = Error(503, "unavailable", "the server could not answer this request");
  }
  if (r.status >= 400) {
    json body = json::parse(r.body, nullptr, false);
    if (body.is_object() && body["kind"].is_string()) metrics_.RecordError(body["kind"].get<std::string>());
  }
  metrics_.Record(Route(request.target), MethodLabel(request.method), r.status, std::chrono::steady_clock::now() - start);
  return r;
}

}  // namespace server

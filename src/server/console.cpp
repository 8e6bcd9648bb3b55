#include "server/console.h"

#include "platform/core/log.h"
#include "server/console_files.h"
#include "server/weekly_job.h"
#include "store/keys.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace server::console {

using nlohmann::json;
using store_keys::JoinPath;

namespace {

constexpr size_t kDefaultBoard = 100;
constexpr size_t kMaxBoard = 1000;
constexpr size_t kWinnerWeeksShown = 12;

// What the page may load: its own script and style sheet, pictures from itself (as blobs it made
// from the photo answers), calls to itself. No inline script or style, no framing, no forms.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

const char* TypeOf(const std::string& name) {
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

const EmbeddedFile* FileFor(const std::string& path) {
  std::string name;
  if (path == "/console" || path == "/console/") name = "index.html";
  else if (path.rfind("/console/", 0) == 0 && path.find('/', 9) == std::string::npos) name = path.substr(9);
  else return nullptr;
  for (size_t i = 0; i < kEmbeddedFileCount; ++i)
    if (name == kEmbeddedFiles[i].name) return &kEmbeddedFiles[i];
  return nullptr;
}

Response JsonAnswer(int status, const json& body) {
  Response r;
  r.status = status;
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  Harden(r);
  return r;
}

Response Refusal(int status, const std::string& kind, const std::string& message) {
  Response r = Error(status, kind, message);
  Harden(r);
  return r;
}

// Texts and numbers as the console shows them: anything else a record holds is no text.
std::string Text(const json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || !record[key].is_string()) return "";
  return record[key].get<std::string>();
}

json Number(const json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || !record[key].is_number()) return nullptr;
  return record[key];
}

std::string FilePath(const std::string& device) {
  return JoinPath({"~server", "files", store_keys::AsKey("UsersNew/" + device)});
}

bool HasPhoto(JsonStore& store, const std::string& device) { return !store.Get(FilePath(device) + "/size").is_null(); }

bool Revoked(JsonStore& store, const std::string& device) {
  const json d = store.Get(JoinPath({"~server", "devices", device}));
  return d.is_object() && d.value("revoked", false);
}

// The one key a path names below a prefix ("/console/api/device/" + "a%20b" -> "a b").
std::optional<std::string> OneKey(const std::string& rawPath, size_t prefix, Response& refusal) {
  request_target::Refusal why;
  auto keys = request_target::FileKeys(std::string_view(rawPath).substr(prefix), why);
  if (!keys || keys->size() != 1) {
    refusal = Refusal(400, keys ? "invalid_key" : why.kind, keys ? "the path names one device" : why.message);
    return std::nullopt;
  }
  return (*keys)[0];
}

Response Board(const request_target::Target& t, JsonStore& store, ServerClock::TimePoint now) {
  size_t limit = kDefaultBoard;
  for (const auto& [k, v] : t.query) {
    if (k != "limit") return Refusal(400, "bad_request", "the board takes only ?limit=N");
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || n < 1 || n > static_cast<long>(kMaxBoard))
      return Refusal(400, "bad_request", "limit is 1 to " + std::to_string(kMaxBoard));
    limit = static_cast<size_t>(n);
  }
  StoreQuery q;
  q.order = StoreQuery::Order::Child;
  q.child = "Score";
  q.limit = StoreQuery::Limit::Last;
  // Records whose Score is no number sort below the numbers; a few more leave room for them.
  q.count = limit + 16;
  auto top = store.Query("/UsersNew", q);
  const json blocked = store.Get("/Blocked");
  json players = json::array();
  for (auto it = top.rbegin(); it != top.rend() && players.size() < limit; ++it) {
    if (!it->value.is_object() || !it->value["Score"].is_number()) continue;
    const std::string& key = it->key;
    const bool seed = WeeklyJob::IsSeedKey(key);
    players.push_back(json{{"rank", players.size() + 1},
                           {"key", key},
                           {"name", Text(it->value, "Name")},
                           {"country", Text(it->value, "Country")},
                           {"score", it->value["Score"]},
                           {"avatar", Number(it->value, "AvatarIndex")},
                           {"seed", seed},
                           {"photo", !seed && HasPhoto(store, key)},
                           {"blocked", blocked.is_object() && blocked.contains(key)},
                           {"revoked", !seed && Revoked(store, key)}});
  }
  return JsonAnswer(200, json{{"week", WeeklyJob::MondayOf(now)}, {"players", players}});
}

Response Device(const std::string& device, JsonStore& store, Wins& wins, ServerClock::TimePoint now) {
  const json registered = store.Get(JoinPath({"~server", "devices", device}));
  return JsonAnswer(200, json{{"device", device},
                              {"record", store.Get(JoinPath({"UsersNew", device}))},
                              {"registered", registered.is_object()},
                              {"revoked", registered.is_object() && registered.value("revoked", false)},
                              {"blocked", !store.Get(JoinPath({"Blocked", device})).is_null()},
                              {"photo", HasPhoto(store, device)},
                              {"thisWeek", WeeklyJob::MondayOf(now)},
                              {"wins", wins.History(store, device)}});
}

Response Photo(const std::string& device, JsonStore& store) {
  const json f = store.Get(FilePath(device));
  if (!f.is_object() || !f["data"].is_string()) return Refusal(404, "not_found", "no picture for this device");
  const std::string& text = f["data"].get_ref<const std::string&>();
  std::string bytes(text.size(), '\0');
  size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return Refusal(503, "unavailable", "the stored picture is damaged");
  bytes.resize(len);
  // Only what a picture's first bytes say it is goes out, under that type; anything else stays in
  // the store (the operator may have put other files there).
  Response r;
  if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) r.contentType = "image/png";
  else if (bytes.rfind("\xff\xd8\xff", 0) == 0) r.contentType = "image/jpeg";
  else return Refusal(404, "not_a_picture", "the stored file is no PNG or JPEG picture");
  r.body = std::move(bytes);
  Harden(r);
  r.headers.emplace_back("Content-Disposition", "inline");
  return r;
}

json PaidMarks(JsonStore& store, const std::string& week) {
  json marks = store.Get(JoinPath({"~server", "paid", week}));
  return marks.is_object() ? marks : json::object();
}

Response Winners(JsonStore& store, ServerClock::TimePoint now) {
  json all = store.Get(JoinPath({"~server", "winners"}));
  std::vector<std::string> weeks;
  if (all.is_object())
    for (const auto& [week, v] : all.items()) weeks.push_back(week);
  std::sort(weeks.rbegin(), weeks.rend());  // yyyy-MM-dd: newest first
  if (weeks.size() > kWinnerWeeksShown) weeks.resize(kWinnerWeeksShown);
  json out = json::array();
  for (const auto& week : weeks) {
    const json& entries = all[week];
    const json marks = PaidMarks(store, week);
    json list = json::array();
    if (entries.is_object())
      for (const auto& [key, w] : entries.items()) {
        const json mark = marks.contains(key) ? marks[key] : json();
        list.push_back(json{{"key", key},
                            {"name", Text(w, "Name")},
                            {"score", Number(w, "Score")},
                            {"email", Text(w, "Email")},
                            {"backUpEmail", Text(w, "BackUpEmail")},
                            {"seed", WeeklyJob::IsSeedKey(key)},
                            {"paid", mark.is_object() && mark.value("paid", false)},
                            {"paidAt", mark.is_object() ? mark.value("at", json()) : json()}});
      }
    std::stable_sort(list.begin(), list.end(), [](const json& a, const json& b) {
      const double sa = a["score"].is_number() ? a["score"].get<double>() : -1;
      const double sb = b["score"].is_number() ? b["score"].get<double>() : -1;
      return sa > sb;
    });
    out.push_back(json{{"week", week}, {"winners", list}});
  }
  return JsonAnswer(200, json{{"thisWeek", WeeklyJob::MondayOf(now)}, {"weeks", out}});
}

Response Paid(const Request& req, JsonStore& store, ServerClock::TimePoint now) {
  // A mark is three plain fields: a deeper body is refused before it is parsed.
  const bool flat = !req.bodyTooLarge && request_target::JsonNesting(req.body, 4) <= 2;
  const json body = flat ? json::parse(req.body, nullptr, false) : json();
  if (!flat || !body.is_object() || !body["week"].is_string() || !body["key"].is_string() ||
      !body["paid"].is_boolean())
    return Refusal(400, "bad_request", "the body is {\"week\": \"yyyy-MM-dd\", \"key\": \"<winner>\", \"paid\": true|false}");
  const std::string week = body["week"].get<std::string>(), key = body["key"].get<std::string>();
  if (store_keys::KeyProblem(week) || store_keys::KeyProblem(key))
    return Refusal(404, "not_found", "no such winner");
  // Only an archived winner carries a mark: the marks cannot become a store of anything else.
  if (store.Get(JoinPath({"~server", "winners", week, key})).is_null())
    return Refusal(404, "not_found", "no such winner in the week of " + store_keys::Printable(week));
  const std::string path = JoinPath({"~server", "paid", week, key});
  const bool paid = body["paid"].get<bool>();
  json at;
  if (paid) {
    at = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    store.Set(path, json{{"paid", true}, {"at", at}});
  } else {
    store.Remove(path);
  }
  Log::Info("console: the winner " + store_keys::Printable(key) + " of " + week + " marked " + (paid ? "paid" : "not paid"));
  return JsonAnswer(200, json{{"week", week}, {"key", key}, {"paid", paid}, {"paidAt", at}});
}

}  // namespace

void Harden(Response& r) {
  r.headers.emplace_back("Content-Security-Policy", kPolicy);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("X-Frame-Options", "DENY");
  r.headers.emplace_back("Referrer-Policy", "no-referrer");
  r.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
  r.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  r.headers.emplace_back("Cache-Control", "no-store");
}

bool IsPage(const std::string& path) { return FileFor(path) != nullptr; }

Response Page(const std::string& path) {
  const EmbeddedFile* f = FileFor(path);
  if (!f) return Refusal(404, "not_found", "no such page");
  Response r;
  r.contentType = TypeOf(f->name);
  r.body.assign(reinterpret_cast<const char*>(f->data), f->size);
  Harden(r);
  return r;
}

Response Data(const Request& req, const request_target::Target& t, StorePool& stores, Wins& wins,
              ServerClock::TimePoint now) {
  const std::string& p = t.path;
  constexpr std::string_view kApi = "/console/api/";
  if (p.rfind(kApi, 0) != 0) return Refusal(404, "not_found", "no such page");
  const std::string what = p.substr(kApi.size());
  auto store = stores.Take();
  auto takes = [&](const char* method) { return req.method == method; };
  if (what == "board") return takes("GET") ? Board(t, *store, now) : Refusal(405, "bad_request", "the board takes GET");
  if (what == "winners") return takes("GET") ? Winners(*store, now) : Refusal(405, "bad_request", "the winners take GET");
  if (what == "paid") return takes("PUT") ? Paid(req, *store, now) : Refusal(405, "bad_request", "a paid mark takes PUT");
  for (const std::string prefix : {"device/", "photo/"}) {
    if (what.rfind(prefix, 0) != 0) continue;
    if (!takes("GET")) return Refusal(405, "bad_request", "this takes GET");
    Response refusal;
    auto device = OneKey(p, kApi.size() + prefix.size(), refusal);
    if (!device) return refusal;
    return prefix == "device/" ? Device(*device, *store, wins, now) : Photo(*device, *store);
  }
  return Refusal(404, "not_found", "no such console call");
}

}  // namespace server::console

#include "legacy_board/high_scores.h"

#include <charconv>
#include <memory>
#include <optional>

#include "legacy_board/display_highscores.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"
#include "platform/storage/settings.h"

Ref<HighScores> HighScores::instance;

namespace LegacyBoard {
namespace {

constexpr const char* kWebUrl = "legacy_board.web_url";
constexpr const char* kPrivateCode = "legacy_board.private_code";
constexpr const char* kPublicCode = "legacy_board.public_code";

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The base address and one code, or nothing (and a warning that names only the settings).
std::optional<std::string> Prefix(const char* codeKey) {
  std::string base = Settings::GetString(kWebUrl), code = Settings::GetString(codeKey);
  if (base.empty() || code.empty()) {
    Log::Warning(std::string("Legacy score board is not configured: set ") + kWebUrl + " and " + codeKey);
    return std::nullopt;
  }
  if (base.back() != '/') base += '/';
  return base + EscapeSegment(code);
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

bool ParseInt(std::string_view text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::string EscapeSegment(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (Unreserved(c)) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string AddUrl(const std::string& username, int score) {
  auto prefix = Prefix(kPrivateCode);
  if (!prefix) return {};
  return *prefix + "/add/" + EscapeSegment(username) + "/" + std::to_string(score);
}

std::string ReadUrl() {
  auto prefix = Prefix(kPublicCode);
  if (!prefix) return {};
  return *prefix + "/pipe/0/10";
}

bool Readable() { return !Settings::GetString(kWebUrl).empty() && !Settings::GetString(kPublicCode).empty(); }

std::string Redact(std::string text) {
  for (const char* key : {kPrivateCode, kPublicCode}) {
    std::string code = Settings::GetString(key);
    ReplaceAll(text, code, "(secret)");
    ReplaceAll(text, EscapeSegment(code), "(secret)");
  }
  return text;
}

// Waits for one GET answer; the request's outcome arrives on the main thread.
struct Pending {
  std::shared_ptr<std::optional<HttpResponse>> answer = std::make_shared<std::optional<HttpResponse>>();
  explicit Pending(const std::string& url) {
    HttpClient::Instance().Get(url, [a = answer](HttpResponse r) {
      r.slot.reset();  // the body is read at once; later transfers need not wait
      *a = std::move(r);
    });
  }
  bool done() const { return answer->has_value(); }
  const HttpResponse& response() const { return **answer; }
};

}  // namespace LegacyBoard

void HighScores::Awake() {
  instance = this;
  myDisplay = GetComponent<DisplayHighscores>();
}

void HighScores::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void HighScores::UploadScore(const std::string& username, int score) {
  HighScores* hs = instance.get();
  if (!hs) {
    Log::Warning("Legacy score board is not on screen; the score was not sent");
    return;
  }
  hs->StartCoroutine(hs->DatabaseUpload(username, score));
}

void HighScores::DownloadScores() { StartCoroutine(DatabaseDownload()); }

Coroutine HighScores::DatabaseUpload(std::string userame, int score) {
  std::string url = LegacyBoard::AddUrl(userame, score);
  if (url.empty()) co_return;
  LegacyBoard::Pending request(url);
  co_await WaitUntil([&request] { return request.done(); });
  const HttpResponse& r = request.response();
  if (r.ok()) {
    Log::Info("Upload Successful");
    DownloadScores();
  } else {
    Log::Error("Error uploading" + LegacyBoard::Redact(r.error));
  }
}

Coroutine HighScores::DatabaseDownload() {
  std::string url = LegacyBoard::ReadUrl();
  if (url.empty()) co_return;
  LegacyBoard::Pending request(url);
  co_await WaitUntil([&request] { return request.done(); });
  const HttpResponse& r = request.response();
  if (!r.ok()) {
    Log::Error(LegacyBoard::Redact(r.error));
    co_return;
  }
  if (!OrganizeInfo(r.body)) co_return;
  if (myDisplay) myDisplay->SetScoresToMenu(scoreList);
}

bool HighScores::OrganizeInfo(const std::string& rawData) {
  std::vector<PlayerScore> entries;
  int lines = 0;
  size_t start = 0;
  while (start <= rawData.size()) {
    size_t end = rawData.find('\n', start);
    if (end == std::string::npos) end = rawData.size();
    std::string_view line(rawData.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    ++lines;
    size_t bar = line.find('|');
    int score = 0;
    if (bar != std::string_view::npos) {
      std::string_view rest = line.substr(bar + 1);
      std::string_view field = rest.substr(0, rest.find('|'));
      if (LegacyBoard::ParseInt(field, score)) {
        entries.emplace_back(std::string(line.substr(0, bar)), score);
        Log::Info(entries.back().username + ": " + std::to_string(score));
        continue;
      }
    }
    Log::Warning("Legacy score board: skipped an answer line that is not name|score");
  }
  if (lines > 0 && entries.empty()) {
    Log::Error("Legacy score board answered without a single score: " +
               LegacyBoard::Redact(std::string(rawData.substr(0, 200))));
    return false;
  }
  scoreList = std::move(entries);
  return true;
}

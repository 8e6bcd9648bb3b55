#pragma once
// The server in-process on loopback, on SQLite in a fresh folder, and an HTTP client that speaks
// for a device or the operator.
#include "fixtures/postgres_schema.h"
#include "fixtures/remove_tree.h"
#include "server/api.h"
#include "server/http_server.h"
#include "server/operator_token.h"
#include "server/server_settings.h"
#include "server/server_store.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using nlohmann::json;

// A server that refuses a body may close the connection under a client still sending it.
inline const bool kIgnoreSigpipe = (std::signal(SIGPIPE, SIG_IGN), true);

inline std::filesystem::path TestDir(const std::string& group) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::path(TWINPIX_BINARY_DIR) / "test-tmp" / group /
             (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The first bytes of a PNG file: a device's picture must start with them (or with a JPEG's).
inline const std::string kPngHead("\x89PNG\r\n\x1a\n", 8);

struct Answer {
  int status = 0;
  json body;
  std::string raw;
  std::string etag;
  std::string retryAfter;
  std::string kind() const { return body.is_object() && body.contains("kind") ? body["kind"].get<std::string>() : ""; }
};

// A caller: a registered device, the operator, or nobody.
class Caller {
 public:
  Caller(int port, httplib::Headers headers) : cli_("127.0.0.1", port), headers_(std::move(headers)) {
    cli_.set_url_encode(false);
    cli_.set_keep_alive(true);
    cli_.set_read_timeout(30, 0);
  }
  Answer Get(const std::string& path) { return Take(cli_.Get(path.c_str(), headers_)); }
  Answer Put(const std::string& path, const std::string& body, const std::string& ifMatch = "") {
    httplib::Headers h = headers_;
    if (!ifMatch.empty()) h.emplace("If-Match", ifMatch);
    return Take(cli_.Put(path.c_str(), h, body, "application/json"));
  }
  Answer Post(const std::string& path, const std::string& body) {
    return Take(cli_.Post(path.c_str(), headers_, body, "application/json"));
  }
  Answer Delete(const std::string& path) { return Take(cli_.Delete(path.c_str(), headers_)); }

 private:
  static Answer Take(const httplib::Result& r) {
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.raw = r->body;
    a.body = json::parse(r->body, nullptr, false);
    a.etag = r->get_header_value("ETag");
    a.retryAfter = r->get_header_value("Retry-After");
    return a;
  }
  httplib::Client cli_;
  httplib::Headers headers_;
};

class ServerTest : public ::testing::Test {
 protected:
  // Settings a test changes before Boot().
  ServerSettings settings_;

  void SetUp() override {
    dir_ = TestDir("server");
    settings_.Set("server.listen", "127.0.0.1:0");
    settings_.Set("server.db", "sqlite:" + (dir_ / "server.sqlite").string());
    // scripts/test runs these tests once more on PostgreSQL.
    if (const char* db = std::getenv("TWINPIX_TEST_SERVER_DB"); db && std::string(db) == "postgres" && pg_.Make())
      settings_.Set("server.db", pg_.Url());
    settings_.Set("server.operator_token_file", (dir_ / "operator_token").string());
    settings_.Set("server.threads", "4");
    settings_.Set("server.db_connections", "4");
    settings_.Set("limits.rate_per_s", "0");
  }
  void TearDown() override {
    Shutdown();
    RemoveTreeWhenFree(dir_);
  }

  void Boot() {
    token_ = LoadOrMakeOperatorToken(settings_.String("server.operator_token_file"));
    const std::string url = settings_.String("server.db");
    api_ = std::make_unique<server::Api>(settings_, [url] { return OpenServerStore(url); }, token_);
    server::HttpServer::Options o;
    o.listen = settings_.String("server.listen");
    o.threads = static_cast<int>(settings_.Int("server.threads"));
    o.maxConnections = static_cast<int>(settings_.Int("server.max_connections"));
    o.connectionsPerAddress = static_cast<int>(settings_.Int("server.connections_per_address"));
    o.headerTimeoutS = static_cast<int>(settings_.Int("server.header_timeout_s"));
    o.idleTimeoutS = static_cast<int>(settings_.Int("server.idle_timeout_s"));
    http_ = std::make_unique<server::HttpServer>(*api_, o);
    http_->Start();
  }
  void Shutdown() {
    http_.reset();
    api_.reset();
  }
  int Port() const { return http_->port(); }

  Caller Anyone() { return Caller(Port(), {}); }
  Caller Operator() { return Caller(Port(), {{"Authorization", "Bearer " + token_}}); }
  // Registers the device (once) and speaks for it.
  Caller Device(const std::string& id) {
    auto it = secrets_.find(id);
    if (it == secrets_.end()) {
      Answer a = Anyone().Post("/devices", json{{"device", id}}.dump());
      EXPECT_EQ(a.status, 201) << a.raw;
      it = secrets_.emplace(id, a.body.value("secret", "")).first;
    }
    return Caller(Port(), {{"X-Twinpix-Device", id}, {"Authorization", "Device " + it->second}});
  }
  // The whole tree as the operator sees it.
  json Tree() { return Operator().Get("/db/.json").body; }

  TestSchema pg_;
  std::filesystem::path dir_;
  std::string token_;
  std::map<std::string, std::string> secrets_;
  std::unique_ptr<server::Api> api_;
  std::unique_ptr<server::HttpServer> http_;
};

#include "fixtures/child_process.h"

// twinpix-server as a program, on the store and token file of a folder.
class ServerProcess {
 public:
  explicit ServerProcess(std::filesystem::path dir, std::vector<std::string> extra = {})
      : dir_(std::move(dir)), extra_(std::move(extra)) {}
  bool Start() {
    child_ = std::make_unique<ChildProcess>();
    std::vector<std::string> argv = {std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-server",
                                     "--listen", "127.0.0.1:0",
                                     "--db", "sqlite:" + (dir_ / "server.sqlite").string(),
                                     "--operator-token-file", (dir_ / "operator_token").string(),
                                     "--set", "limits.rate_per_s=0"};
    argv.insert(argv.end(), extra_.begin(), extra_.end());
    if (!child_->Start(argv)) return false;
    if (!child_->WaitForStderr("listening on", 20)) return false;
    const std::string& err = child_->err();
    size_t at = err.find("listening on ");
    size_t colon = err.find(':', err.find("127.0.0.1", at) + 9);
    port_ = std::atoi(err.c_str() + colon + 1);
    return port_ > 0;
  }
  int port() const { return port_; }
  ChildProcess& child() { return *child_; }

 private:
  std::filesystem::path dir_;
  std::vector<std::string> extra_;
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

inline std::string ReadToken(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string token;
  std::getline(in, token);
  return token;
}

// Registers a device with a server on `port` and speaks for it.
inline Caller RegisterDevice(int port, const std::string& id, std::string* secret = nullptr) {
  Answer a = Caller(port, {}).Post("/devices", json{{"device", id}}.dump());
  EXPECT_EQ(a.status, 201) << a.raw;
  const std::string s = a.body.value("secret", "");
  if (secret) *secret = s;
  return Caller(port, {{"X-Twinpix-Device", id}, {"Authorization", "Device " + s}});
}

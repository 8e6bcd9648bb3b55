// twinpix-db: the operator's view of the online data of a data folder, or of a game server.
//   twinpix-db [--data-dir DIR | --server URL --token-file FILE | --db STORE]
//              get PATH | put PATH JSON | delete PATH | import PATH FILE.json | export PATH | block ID
//              | revoke ID (a server's: the device's secret stops working, and it is blocked)
//              | backup FILE | restore FILE
//   with --server also: wins ID (a device's win log) | void ID [--week DATE] | winners (with addresses)
// Paths are keys from the root ("/UsersNew/{id}/Score"); values are JSON text (false, '"2026-12-21"').
// get and export print JSON, null for nothing there; export indents, for files to import again.
// With --server, get /config and put /config are the server's remote configuration.
#include "platform/backend/remote_backend.h"
#include "platform/backend/remote_connection.h"
#include "platform/core/main_thread_queue.h"
#include "platform/net/http_client.h"
#include "platform/storage/paths.h"
#include "store/backup.h"
#include "store/json_store.h"
#include "store/keys.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

using json = nlohmann::json;

namespace {

json ParseJson(const std::string& text, const std::string& what) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) throw std::runtime_error(what + " is not JSON text");
  return value;
}

std::string Dump(const json& value, int indent) {
  return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

// The same operations on a data folder's tree or on a server's.
class Tree {
 public:
  virtual ~Tree() = default;
  virtual json Get(const std::string& path) = 0;
  virtual void Set(const std::string& path, const json& value) = 0;
  // Revokes a device's secret; a data folder keeps none, so there it only blocks.
  virtual void Revoke(const std::string& device) { Set("/Blocked/" + device, true); }
};

class LocalTree : public Tree {
 public:
  explicit LocalTree(std::unique_ptr<JsonStore> store) : store_(std::move(store)) {}
  json Get(const std::string& path) override { return store_->Get(path); }
  void Set(const std::string& path, const json& value) override {
    if (value.is_null()) {
      store_->Remove(path);
    } else {
      store_->Set(path, value);
    }
  }

 private:
  std::unique_ptr<JsonStore> store_;
};

// The server's own routes beside the tree (configuration, backups, revocation, the win log), with
// the operator token: the answer's body, or an error with the server's message.
class ServerCalls {
 public:
  ServerCalls(std::string url, std::string token) : url_(std::move(url)), token_(std::move(token)) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
    HttpClient::Options o;
    o.maxBodyBytes = 0;  // a backup is as large as the store
    o.totalTimeoutS = 3600;
    http_.Configure(o);
  }
  ~ServerCalls() { http_.Shutdown(); }

  std::string Call(const std::string& method, const std::string& route, std::string body = {},
                   const std::string& contentType = "application/json") {
    HttpRequest req;
    req.method = method;
    req.url = url_ + route;
    req.headers = {{"Authorization", "Bearer " + token_}};
    if (!body.empty()) req.headers.emplace_back("Content-Type", contentType);
    req.body = std::move(body);
    bool done = false;
    HttpResponse answer;
    http_.Send(std::move(req), [&](HttpResponse r) {
      answer = std::move(r);
      done = true;
    });
    while (!done) {
      MainThreadQueue::Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (answer.ok()) return answer.body;
    if (answer.result == HttpResult::ConnectionError)
      throw std::runtime_error("the server cannot be reached: " + answer.error);
    json error = json::parse(answer.body, nullptr, false);
    if (error.is_object() && error["error"].is_string()) throw std::runtime_error(error["error"].get<std::string>());
    throw std::runtime_error(method + " " + route + ": " + (answer.error.empty() ? "no answer" : answer.error));
  }

 private:
  std::string url_, token_;
  HttpClient http_;
};

// The backup is written beside FILE and takes its name once it is known whole.
void SaveBackup(const std::string& bytes, const std::string& file) {
  const std::string part = file + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    // It holds the secrets' and passwords' hashes: for its owner alone.
    std::filesystem::permissions(part, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + part);
  }
  try {
    store_backup::CheckBackup(part);
  } catch (...) {
    std::filesystem::remove(part);
    throw;
  }
  std::filesystem::rename(part, file);
}

// With the operator token: every path, read whole, and every write.
class ServerTree : public Tree {
 public:
  ServerTree(const std::string& url, const std::string& token) : url_(url), token_(token) {
    RemoteBackendOptions o;
    o.baseUrl = url;
    o.operatorToken = token;
    backend_ = std::make_unique<RemoteBackend>(o);
  }
  json Get(const std::string& path) override {
    return Wait(backend_->Services().database->Get(path, std::nullopt)).Value();
  }
  void Set(const std::string& path, const json& value) override { Wait(backend_->Services().database->Set(path, value)); }
  void Revoke(const std::string& device) override {
    ServerCalls(url_, token_).Call("DELETE", "/devices/" + UrlEncode(device));
  }


 private:
  // The HTTP client answers through the main-thread queue, which this program drains itself.
  template <class T>
  static T Wait(BackendTask<T> task) {
    while (!task.IsCompleted()) {
      MainThreadQueue::Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!task.IsSucceeded()) throw std::runtime_error(task.Error().message);
    return task.Result();
  }

  std::string url_, token_;
  std::unique_ptr<RemoteBackend> backend_;
};

std::string ReadToken(const std::string& file) {
  std::string token = Paths::ReadAllText(file);
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ')) token.pop_back();
  if (token.empty()) throw std::runtime_error(file + " holds no token");
  return token;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Reads and writes the online data (the JSON tree) of a data folder or of a game server", "twinpix-db"};
  std::string dataDir;
  std::string server, tokenFile, storeUrl;
  auto* dirOpt = cli.add_option("--data-dir", dataDir, "The game's data folder (default: the game's own)");
  auto* serverOpt = cli.add_option("--server", server, "A game server's base address, e.g. http://127.0.0.1:8790");
  auto* tokenOpt = cli.add_option("--token-file", tokenFile, "The server's operator token file")
                       ->check(CLI::ExistingFile);
  auto* dbOpt = cli.add_option("--db", storeUrl,
                               "A game server's store itself, sqlite:FILE or postgresql://... (the server's --db)");
  serverOpt->needs(tokenOpt)->excludes(dirOpt);
  tokenOpt->needs(serverOpt);
  dbOpt->excludes(dirOpt)->excludes(serverOpt);
  cli.require_subcommand(1);
  std::string path, value, file;

  auto* get = cli.add_subcommand("get", "Print the JSON at PATH (null when nothing is there)");
  get->add_option("PATH", path, "Path from the root, e.g. /UsersNew/{id}/Score")->required();
  auto* put = cli.add_subcommand("put", "Replace the value at PATH by JSON (null removes)");
  put->add_option("PATH", path)->required();
  put->add_option("JSON", value, "JSON text, e.g. false, 42 or '\"2026-12-21\"'")->required();
  auto* del = cli.add_subcommand("delete", "Remove the value at PATH and everything below it");
  del->add_option("PATH", path)->required();
  auto* imp = cli.add_subcommand("import", "Replace the value at PATH by the JSON of a file");
  imp->add_option("PATH", path)->required();
  imp->add_option("FILE", file, "A JSON file")->required()->check(CLI::ExistingFile);
  auto* exp = cli.add_subcommand("export", "Print the JSON at PATH, indented");
  exp->add_option("PATH", path)->required();
  std::string device;
  auto* block = cli.add_subcommand("block", "Block a device: it no longer sends scores to the board");
  block->add_option("ID", device, "The device's identifier (the key of its record)")->required();
  auto* revoke = cli.add_subcommand("revoke", "Revoke a device on a server: its secret stops working, its id "
                                               "cannot register again, and it is blocked");
  revoke->add_option("ID", device, "The device's identifier")->required();
  auto* backup = cli.add_subcommand("backup", "Write a backup of everything (the server's own data too) to FILE");
  backup->add_option("FILE", file, "The backup file to write")->required();
  auto* restore = cli.add_subcommand("restore", "Replace everything by the backup in FILE");
  restore->add_option("FILE", file, "A backup file")->required()->check(CLI::ExistingFile);
  auto* winsCmd = cli.add_subcommand("wins", "With --server: a device's win log, every win taken or refused and why");
  winsCmd->add_option("ID", device, "The device's identifier")->required();
  std::string week;
  auto* voidCmd = cli.add_subcommand("void", "With --server: void a device's week; its wins of that week stop counting");
  voidCmd->add_option("ID", device, "The device's identifier")->required();
  voidCmd->add_option("--week", week, "A day of the week to void, yyyy-MM-dd (default: this week)");
  auto* winnersCmd = cli.add_subcommand("winners", "With --server: every archived week's winners with their addresses");
  auto* runCmd = cli.add_subcommand("weekly-run", "With --server: run the weekly reset now when it is due");
  CLI11_PARSE(cli, argc, argv);

  try {
    if (!dataDir.empty()) Paths::SetDataFolder(dataDir);
    if (backup->parsed() || restore->parsed()) {
      if (!server.empty()) {
        ServerCalls calls(server, ReadToken(tokenFile));
        if (backup->parsed()) {
          SaveBackup(calls.Call("GET", "/backup"), file);
        } else {
          // A file the server would refuse is refused here, before it is sent.
          if (store_backup::CheckBackup(file) != store_backup::kServer)
            throw std::runtime_error(file + " is a data folder's backup; restore it with --data-dir");
          calls.Call("PUT", "/backup", Paths::ReadAllText(file), "application/octet-stream");
        }
      } else if (!storeUrl.empty()) {
        if (backup->parsed()) {
          store_backup::BackupStore(storeUrl, file);
        } else {
          JsonStore::Options options;
          options.connections = 1;
          store_backup::RestoreStore(*JsonStore::Open(storeUrl, options), file);
        }
      } else if (backup->parsed()) {
        store_backup::BackupDataFolder(Paths::DataFolder(), file);
      } else {
        store_backup::RestoreDataFolder(Paths::DataFolder(), file);
      }
      return 0;
    }
    if (!server.empty() && path == "/config" && (get->parsed() || exp->parsed() || put->parsed())) {
      ServerCalls calls(server, ReadToken(tokenFile));
      if (put->parsed()) {
        calls.Call("PUT", "/config", ParseJson(value, "the value").dump());
      } else {
        std::cout << Dump(ParseJson(calls.Call("GET", "/config"), "the answer"), get->parsed() ? -1 : 2) << "\n";
      }
      return 0;
    }
    if (winsCmd->parsed() || voidCmd->parsed() || winnersCmd->parsed() || runCmd->parsed()) {
      if (server.empty()) throw std::runtime_error("wins, void, winners and weekly-run need --server");
      if (auto problem = store_keys::KeyProblem(device); problem && !device.empty())
        throw std::runtime_error("device " + *problem);
      ServerCalls calls(server, ReadToken(tokenFile));
      std::string out;
      if (winsCmd->parsed()) out = calls.Call("GET", "/wins/" + UrlEncode(device));
      if (voidCmd->parsed())
        out = calls.Call("POST", "/wins/" + UrlEncode(device) + "/void", week.empty() ? "" : json{{"week", week}}.dump());
      if (winnersCmd->parsed()) out = calls.Call("GET", "/winners");
      if (runCmd->parsed()) out = calls.Call("POST", "/weekly/run");
      std::cout << Dump(json::parse(out, nullptr, false), 2) << "\n";
      return 0;
    }
    std::unique_ptr<Tree> tree;
    if (!server.empty()) {
      tree = std::make_unique<ServerTree>(server, ReadToken(tokenFile));
    } else if (!storeUrl.empty()) {
      JsonStore::Options options;
      options.connections = 1;
      tree = std::make_unique<LocalTree>(JsonStore::Open(storeUrl, options));
    } else {
      tree = std::make_unique<LocalTree>(std::make_unique<JsonStore>(Paths::Combine(Paths::DataFolder(), "backend.sqlite")));
    }
    if (get->parsed()) {
      std::cout << Dump(tree->Get(path), -1) << "\n";
    } else if (exp->parsed()) {
      std::cout << Dump(tree->Get(path), 2) << "\n";
    } else if (put->parsed()) {
      tree->Set(path, ParseJson(value, "the value"));
    } else if (del->parsed()) {
      tree->Set(path, json());
    } else if (imp->parsed()) {
      tree->Set(path, ParseJson(Paths::ReadAllText(file), file));
    } else if (block->parsed()) {
      // One key: an identifier holding "/" must not reach another path.
      if (auto problem = store_keys::KeyProblem(device)) throw std::runtime_error("device " + *problem);
      tree->Set("/Blocked/" + device, true);
    } else if (revoke->parsed()) {
      if (auto problem = store_keys::KeyProblem(device)) throw std::runtime_error("device " + *problem);
      tree->Revoke(device);
    }
  } catch (const std::exception& e) {
    std::cerr << "twinpix-db: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

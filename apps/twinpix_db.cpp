// twinpix-db: the operator's view of the online data of a data folder, or of a game server.
//   twinpix-db [--data-dir DIR | --server URL --token-file FILE]
//              get PATH | put PATH JSON | delete PATH | import PATH FILE.json | export PATH | block ID
//   with --server also: wins ID (a device's win log) | void ID [--week DATE] | winners (with addresses)
// Paths are keys from the root ("/UsersNew/{id}/Score"); values are JSON text (false, '"2026-12-21"').
// get and export print JSON, null for nothing there; export indents, for files to import again.
#include "platform/backend/remote_backend.h"
#include "platform/core/main_thread_queue.h"
#include "platform/net/http_client.h"
#include "platform/storage/paths.h"
#include "store/json_store.h"
#include "store/keys.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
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
};

class LocalTree : public Tree {
 public:
  explicit LocalTree(const std::string& file) : store_(file) {}
  json Get(const std::string& path) override { return store_.Get(path); }
  void Set(const std::string& path, const json& value) override {
    if (value.is_null()) {
      store_.Remove(path);
    } else {
      store_.Set(path, value);
    }
  }

 private:
  JsonStore store_;
};

// With the operator token: every path, read whole, and every write.
class ServerTree : public Tree {
 public:
  ServerTree(const std::string& url, const std::string& token) {
    RemoteBackendOptions o;
    o.baseUrl = url;
    o.operatorToken = token;
    backend_ = std::make_unique<RemoteBackend>(o);
  }
  json Get(const std::string& path) override {
    return Wait(backend_->Services().database->Get(path, std::nullopt)).Value();
  }
  void Set(const std::string& path, const json& value) override { Wait(backend_->Services().database->Set(path, value)); }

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
  std::unique_ptr<RemoteBackend> backend_;
};

// An operator route of the server, outside the tree: the answer's JSON, or an error with the
// server's message.
json OperatorCall(const std::string& base, const std::string& token, const std::string& method, const std::string& path,
                  const std::string& body = "") {
  HttpRequest req;
  req.method = method;
  req.url = base + path;
  req.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
  req.body = body;
  HttpClient client;
  std::optional<HttpResponse> answer;
  client.Send(req, [&](HttpResponse r) { answer = std::move(r); });
  while (!answer) {
    MainThreadQueue::Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (answer->result == HttpResult::ConnectionError) throw std::runtime_error("the server cannot be reached: " + answer->error);
  json value = json::parse(answer->body, nullptr, false);
  if (!answer->ok()) {
    const std::string why = value.is_object() && value["error"].is_string() ? value["error"].get<std::string>() : answer->error;
    throw std::runtime_error(why);
  }
  return value;
}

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
  std::string server, tokenFile;
  auto* dirOpt = cli.add_option("--data-dir", dataDir, "The game's data folder (default: the game's own)");
  auto* serverOpt = cli.add_option("--server", server, "A game server's base address, e.g. http://127.0.0.1:8790");
  auto* tokenOpt = cli.add_option("--token-file", tokenFile, "The server's operator token file")
                       ->check(CLI::ExistingFile);
  serverOpt->needs(tokenOpt)->excludes(dirOpt);
  tokenOpt->needs(serverOpt);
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
    if (winsCmd->parsed() || voidCmd->parsed() || winnersCmd->parsed() || runCmd->parsed()) {
      if (server.empty()) throw std::runtime_error("wins, void, winners and weekly-run need --server");
      if (auto problem = store_keys::KeyProblem(device); problem && !device.empty())
        throw std::runtime_error("device " + *problem);
      const std::string token = ReadToken(tokenFile);
      json out;
      if (winsCmd->parsed()) out = OperatorCall(server, token, "GET", "/wins/" + device);
      if (voidCmd->parsed())
        out = OperatorCall(server, token, "POST", "/wins/" + device + "/void", week.empty() ? "" : json{{"week", week}}.dump());
      if (winnersCmd->parsed()) out = OperatorCall(server, token, "GET", "/winners");
      if (runCmd->parsed()) out = OperatorCall(server, token, "POST", "/weekly/run");
      std::cout << Dump(out, 2) << "\n";
      return 0;
    }
    std::unique_ptr<Tree> tree;
    if (!server.empty()) {
      tree = std::make_unique<ServerTree>(server, ReadToken(tokenFile));
    } else {
      if (!dataDir.empty()) Paths::SetDataFolder(dataDir);
      tree = std::make_unique<LocalTree>(Paths::Combine(Paths::DataFolder(), "backend.sqlite"));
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
    }
  } catch (const std::exception& e) {
    std::cerr << "twinpix-db: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

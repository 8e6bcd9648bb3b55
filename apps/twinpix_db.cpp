// twinpix-db: the operator's view of the online data of a data folder.
//   twinpix-db [--data-dir DIR] get PATH | put PATH JSON | delete PATH | import PATH FILE.json | export PATH
// Paths are keys from the root ("/UsersNew/{id}/Score"); values are JSON text (false, '"2026-12-21"').
// get and export print JSON, null for nothing there; export indents, for files to import again.
#include "platform/storage/paths.h"
#include "store/json_store.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Reads and writes the online data (the JSON tree) of a data folder", "twinpix-db"};
  std::string dataDir;
  cli.add_option("--data-dir", dataDir, "The game's data folder (default: the game's own)");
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
  CLI11_PARSE(cli, argc, argv);

  try {
    if (!dataDir.empty()) Paths::SetDataFolder(dataDir);
    JsonStore store(Paths::Combine(Paths::DataFolder(), "backend.sqlite"));
    if (get->parsed()) {
      std::cout << Dump(store.Get(path), -1) << "\n";
    } else if (exp->parsed()) {
      std::cout << Dump(store.Get(path), 2) << "\n";
    } else if (put->parsed()) {
      store.Set(path, ParseJson(value, "the value"));
    } else if (del->parsed()) {
      store.Remove(path);
    } else if (imp->parsed()) {
      store.Set(path, ParseJson(Paths::ReadAllText(file), file));
    }
  } catch (const std::exception& e) {
    std::cerr << "twinpix-db: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// twinpix-server: the shared backend over HTTP. See docs/server.md.
#include "platform/core/log.h"
#include "server/api.h"
#include "server/http_server.h"
#include "server/limits.h"
#include "server/operator_token.h"
#include "server/server_settings.h"
#include "server/server_store.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"twinpix-server: the shared online backend of Twinpix"};
  std::string config, listen, db, content, tokenFile, now;
  std::vector<std::string> sets;
  app.add_option("--config", config, "TOML settings file")->check(CLI::ExistingFile);
  app.add_option("--set", sets, "Override a setting: key=value (repeatable)");
  app.add_option("--listen", listen, "Address to listen on, host:port (server.listen)");
  app.add_option("--db", db, "Store: sqlite:FILE or postgresql://... (server.db)");
  app.add_option("--content", content, "Folder of level pictures (server.content)");
  app.add_option("--operator-token-file", tokenFile, "Operator token file (server.operator_token_file)");
  app.add_option("--now", now, "Start the server's clock at this UTC time, for tests and demos (clock.now)");
  CLI11_PARSE(app, argc, argv);

  ServerSettings settings;
  try {
    if (!config.empty()) settings.LoadFile(config);
    for (const auto& s : sets) settings.Override(s);
    if (!listen.empty()) settings.Set("server.listen", listen);
    if (!db.empty()) settings.Set("server.db", db);
    if (!content.empty()) settings.Set("server.content", content);
    if (!tokenFile.empty()) settings.Set("server.operator_token_file", tokenFile);
    if (!now.empty()) settings.Set("clock.now", now);
    server_limits::CheckSettings(settings);  // before any store is opened or made
  } catch (const std::exception& e) {
    std::fprintf(stderr, "twinpix-server: %s\n", e.what());
    return 2;
  }
  if (auto level = Log::ParseThreshold(settings.String("log.level"))) Log::SetConsoleThreshold(*level);

  // SIGTERM and SIGINT are taken by a waiting thread, not a handler: the drain runs as plain code.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    bool made = false;
    const std::string tokenPath = settings.String("server.operator_token_file");
    std::string token = LoadOrMakeOperatorToken(tokenPath, &made);
    if (made) Log::Info("made the operator token file " + tokenPath);
    const std::string url = settings.String("server.db");
    const int readCacheMs = static_cast<int>(settings.Int("server.read_cache_ms"));
    server::Api api(settings, [&] { return OpenServerStore(url, readCacheMs); }, std::move(token));
    server::HttpServer::Options o;
    o.listen = settings.String("server.listen");
    o.threads = static_cast<int>(settings.Int("server.threads"));
    o.maxConnections = static_cast<int>(settings.Int("server.max_connections"));
    o.connectionsPerAddress = static_cast<int>(settings.Int("server.connections_per_address"));
    o.headerTimeoutS = static_cast<int>(settings.Int("server.header_timeout_s"));
    o.idleTimeoutS = static_cast<int>(settings.Int("server.idle_timeout_s"));
    server::HttpServer http(api, o);
    http.Start();
    const std::string host = o.listen.substr(0, o.listen.rfind(':'));
    // Tests and scripts read this line to learn the port.
    std::printf("listening on %s:%d\n", host.c_str(), http.port());
    std::fflush(stdout);
    Log::Info("twinpix-server listening on " + host + ":" + std::to_string(http.port()));
    int sig = 0;
    sigwait(&stop, &sig);
    Log::Info("stopping: finishing the requests in flight");
    const bool clean = http.Drain(static_cast<int>(settings.Int("server.drain_timeout_s")));
    Log::Info(clean ? "stopped" : "stopped; some requests were cut short");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "twinpix-server: %s\n", e.what());
    return 1;
  }
}

// A won level reported to the server (POST /wins: the rules' reads and one transaction over the
// win log, the week's count and the Score) against a device's plain leaf write into its record,
// both through the server's request handler on SQLite, without HTTP.
#include "peer_ratio.h"
#include "server/api.h"
#include "server/server_store.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

using nlohmann::json;

namespace {

struct World {
  std::filesystem::path dir;
  ServerSettings settings;
  std::unique_ptr<server::Api> api;
  json differences;  // per category, per level: the count
  World() {
    dir = std::filesystem::temp_directory_path() / ("twinpix_bench_wins_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    settings.Set("server.db", "sqlite:" + (dir / "server.sqlite").string());
    settings.Set("limits.rate_per_s", "0");
    settings.Set("wins.templates", std::string(TWINPIX_ASSET_DIR) + "/levels");
    settings.Set("clock.now", "2027-01-05T10:00:00Z");
    const std::string url = settings.String("server.db");
    api = std::make_unique<server::Api>(settings, [url] { return OpenServerStore(url); }, "bench-token");
    for (const char* category : {"Anime", "Lifestyle"}) {
      std::ifstream in(std::string(TWINPIX_ASSET_DIR) + "/levels/" + category + ".json");
      json doc = json::parse(in);
      for (const auto& lv : doc["levels"]) differences[category].push_back(lv["differences"].size());
    }
  }
  ~World() {
    api.reset();
    std::filesystem::remove_all(dir);
  }
  server::Request As(const std::string& device, const std::string& secret, std::string method, std::string target,
                     std::string body) {
    server::Request r;
    r.method = std::move(method);
    r.target = std::move(target);
    r.body = std::move(body);
    r.peer = "127.0.0.1";
    r.headers = {{"x-twinpix-device", device}, {"authorization", "Device " + secret}};
    return r;
  }
  // A device's secret, registered once: the benchmark runs each function several times.
  std::map<std::string, std::string> secrets;
  std::string Register(const std::string& device) {
    if (auto it = secrets.find(device); it != secrets.end()) return it->second;
    server::Request r;
    r.method = "POST";
    r.target = "/devices";
    r.body = json{{"device", device}}.dump();
    r.peer = "127.0.0.1";
    return secrets[device] = json::parse(api->Handle(r).body).value("secret", "");
  }
};

World* W = nullptr;

void BM_RecordLeafWrite(benchmark::State& state) {
  const std::string secret = W->Register("leaf-writer");
  int n = 0;
  for (auto _ : state) {
    auto r = W->api->Handle(W->As("leaf-writer", secret, "PUT", "/db/UsersNew/leaf-writer/AvatarIndex.json",
                                  std::to_string(++n % 100)));
    if (r.status != 200) state.SkipWithError("leaf write refused");
  }
}

int g_device = 0;  // devices used up by earlier calls: each level counts once per device

void BM_WinReported(benchmark::State& state) {
  int next = 500;
  static auto now = W->api->clock().Now();  // levels in order: Anime 0..249, then Lifestyle 0..249, then a new device
  std::string id, secret;
  for (auto _ : state) {
    if (next == 500) {
      state.PauseTiming();
      id = "winner-" + std::to_string(g_device++);
      secret = W->Register(id);
      next = 0;
      state.ResumeTiming();
    }
    const std::string category = next < 250 ? "Anime" : "Lifestyle";
    const int level = next % 250;
    ++next;
    // A win a minute: the device's last hour holds what a real one's would.
    state.PauseTiming();
    now += std::chrono::seconds(61);
    W->api->clock().Set(now);
    state.ResumeTiming();
    json spots = json::array();
    for (int i = 0; i < W->differences[category][level].get<int>(); ++i) spots.push_back(i);
    const json win{{"category", category}, {"level", level}, {"seconds", 30}, {"wrong", 0}, {"spots", spots}};
    auto r = W->api->Handle(W->As(id, secret, "POST", "/wins", win.dump()));
    if (r.status != 200) state.SkipWithError(("win refused: " + r.body).c_str());
  }
}

BENCHMARK(BM_RecordLeafWrite)->MinTime(1.0);
BENCHMARK(BM_WinReported)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  World world;
  W = &world;
  PeerReporter reporter({{"a win reported / a record leaf write", "BM_WinReported/min_time:1.000", {"BM_RecordLeafWrite/min_time:1.000"}}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  W = nullptr;
  return 0;
}

// HttpClient against libcurl's multi interface used directly, on the same bodies from the same
// loopback server in the same run: one 2 MiB body, and 32 of them at once (6 transfers at a time
// for both). The client's time runs from the first Send to the last answer handled on the main
// thread, which drains its queue as a frame loop would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "curl_peer.h"
#include "loopback_server.h"
#include "peer_ratio.h"
#include "platform/core/main_thread_queue.h"
#include "platform/net/http_client.h"

namespace {

LoopbackServer& Server() {
  static const std::string body = [] {
    std::string b(2 << 20, '\0');
    for (size_t i = 0; i < b.size(); ++i) b[i] = char((i * 131 + i / 4096) & 0xff);
    return b;
  }();
  static LoopbackServer server([](const std::string&) { return &body; });
  return server;
}

std::vector<std::string> Urls(int n) {
  std::vector<std::string> urls;
  for (int i = 0; i < n; ++i) urls.push_back(Server().BaseUrl() + "/body/" + std::to_string(i) + ".bin");
  return urls;
}

void BM_CurlMulti(benchmark::State& state) {
  const auto urls = Urls(int(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state)
    curl_peer::FetchAll(urls, 6, [&](size_t, std::string& body) { bytes += body.size(); });
  state.SetBytesProcessed(int64_t(bytes));
}

void BM_HttpClient(benchmark::State& state) {
  const auto urls = Urls(int(state.range(0)));
  HttpClient client;  // 6 transfers at a time by default
  size_t bytes = 0;
  for (auto _ : state) {
    size_t done = 0;
    for (const auto& url : urls)
      client.Get(url, [&](HttpResponse r) {
        bytes += r.body.size();
        ++done;
      });
    while (done < urls.size()) {
      MainThreadQueue::Drain();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
  client.Shutdown();
  state.SetBytesProcessed(int64_t(bytes));
}

BENCHMARK(BM_CurlMulti)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpClient)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return RunWithPeers(argc, argv,
                      {{"HttpClient / curl multi, one 2 MiB body", "BM_HttpClient/1/real_time", {"BM_CurlMulti/1/real_time"}, 1.5},
                       {"HttpClient / curl multi, 32 at once", "BM_HttpClient/32/real_time", {"BM_CurlMulti/32/real_time"}, 1.5}});
}

// Cost of HttpClient's path (queue, worker thread, main-thread delivery) against a plain blocking
// curl_easy_perform of the same file:// address in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/main_thread_queue.h"
#include "platform/net/http_client.h"

namespace {

namespace fs = std::filesystem;

// One file per size, removed at exit.
struct Files {
  fs::path dir = fs::temp_directory_path() / ("twinpix_bench_http_" + std::to_string(::getpid()));
  Files() { fs::create_directories(dir); }
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Url(size_t size) {
    fs::path p = dir / (std::to_string(size) + ".bin");
    if (!fs::exists(p)) std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    return "file://" + p.string();
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

size_t Append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_PlainCurl(benchmark::State& state) {
  const std::string url = TheFiles().Url(state.range(0));
  const int batch = static_cast<int>(state.range(1));
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      std::string body;  // a fresh buffer per answer, as the client hands out, sized up front
      body.reserve(state.range(0));
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
      curl_easy_perform(easy);
      benchmark::DoNotOptimize(body.data());
    }
  }
  curl_easy_cleanup(easy);
  state.SetItemsProcessed(state.iterations() * batch);
}

void BM_HttpClient(benchmark::State& state) {
  const std::string url = TheFiles().Url(state.range(0));
  const int batch = static_cast<int>(state.range(1));
  HttpClient client;
  for (auto _ : state) {
    int done = 0;
    for (int i = 0; i < batch; ++i)
      client.Get(url, [&done](HttpResponse r) {
        benchmark::DoNotOptimize(r.body.data());
        ++done;
      });
    while (done < batch) {
      MainThreadQueue::Drain();
      std::this_thread::yield();
    }
  }
  client.Shutdown();
  state.SetItemsProcessed(state.iterations() * batch);
}

// {file size, requests per iteration}
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1 << 10, 1})->Args({2 << 20, 1})->Args({1 << 10, 32})->Args({2 << 20, 32});
  b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_PlainCurl)->Apply(Sizes);
BENCHMARK(BM_HttpClient)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();

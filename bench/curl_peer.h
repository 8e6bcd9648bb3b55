#pragma once
// The peer the HTTP benches are measured against: libcurl's multi interface used directly, the
// way a small program would, a bounded number of transfers at once, each body into its own
// string, sized from the announced length.
#include <curl/curl.h>

#include <functional>
#include <string>
#include <vector>

namespace curl_peer {

struct Body {
  CURL* easy = nullptr;
  std::string bytes;
};

// Sized once from the announced length, as the client does, so the peer is not slowed by growth.
inline size_t Append(char* data, size_t size, size_t count, void* user) {
  auto* b = static_cast<Body*>(user);
  if (b->bytes.empty()) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(b->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
      b->bytes.reserve(size_t(length));
  }
  b->bytes.append(data, size * count);
  return size * count;
}

// Fetches every URL, at most `parallel` at once; onBody(index, body) runs as each completes.
inline void FetchAll(const std::vector<std::string>& urls, int parallel,
                     const std::function<void(size_t, std::string&)>& onBody) {
  CURLM* multi = curl_multi_init();
  struct One {
    Body body;
    size_t index = 0;
  };
  std::vector<One> slots(static_cast<size_t>(parallel));
  size_t next = 0, running = 0;
  auto start = [&](One& o) {
    CURL* easy = o.body.easy = curl_easy_init();
    o.index = next++;
    curl_easy_setopt(easy, CURLOPT_URL, urls[o.index].c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &o.body);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &o);
    curl_multi_add_handle(multi, easy);
    ++running;
  };
  for (auto& o : slots)
    if (next < urls.size()) start(o);
  while (running > 0) {
    int still = 0;
    curl_multi_perform(multi, &still);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      One* o = nullptr;
      curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&o));
      curl_multi_remove_handle(multi, o->body.easy);
      curl_easy_cleanup(o->body.easy);
      --running;
      onBody(o->index, o->body.bytes);
      std::string().swap(o->body.bytes);  // a fresh buffer for the next body, as the client hands out
      if (next < urls.size()) start(*o);
    }
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  curl_multi_cleanup(multi);
}

}  // namespace curl_peer

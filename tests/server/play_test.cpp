// The browser page at /play/: its files with their types and the isolation headers, compressed
// twins for callers that take gzip, and nothing outside the page folder.
#include "server/play_route.h"

#include "server_fixture.h"

#include <unistd.h>

namespace {

struct Served {
  int status = 0;
  std::string body;
  std::string type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
      if (k == name) return v;
    return {};
  }
};

Served Serve(const std::string& dir, const std::string& path, std::map<std::string, std::string> headers = {},
             const std::string& method = "GET") {
  server::Request req;
  req.method = method;
  req.target = path;
  req.headers = std::move(headers);
  server::Response r = server::PlayRoute(req, path, dir);
  Served s{r.status, r.body, r.contentType, r.headers};
  if (r.bodyFile >= 0) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(r.bodyFile, buf, sizeof buf)) > 0) s.body.append(buf, static_cast<size_t>(n));
    ::close(r.bodyFile);
  }
  return s;
}

class Play : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TestDir("play");
    page_ = dir_ / "page";
    std::filesystem::create_directories(page_);
    std::ofstream(page_ / "index.html") << "<html>";
    std::ofstream(page_ / "twinpix.wasm") << "WASM";
    std::ofstream(page_ / "twinpix.js") << "js";
    std::ofstream(page_ / "twinpix.js.gz") << "gzipped js";
    std::ofstream(page_ / "twinpix.data") << "DATA";
    std::ofstream(page_ / ".hidden") << "no";
    std::ofstream(dir_ / "secret.txt") << "not for you";
    std::filesystem::create_directories(page_ / "sub");
    std::ofstream(page_ / "sub" / "x.js") << "deeper";
    std::filesystem::create_symlink(dir_ / "secret.txt", page_ / "link.js");
  }
  void TearDown() override { RemoveTreeWhenFree(dir_); }
  std::filesystem::path dir_, page_;
};

TEST_F(Play, ServesThePageFilesWithTheirTypesAndIsolation) {
  const std::string dir = page_.string();
  struct Case {
    std::string path, body, type;
  } cases[] = {
      {"/play/", "<html>", "text/html; charset=utf-8"},
      {"/play/index.html", "<html>", "text/html; charset=utf-8"},
      {"/play/twinpix.wasm", "WASM", "application/wasm"},
      {"/play/twinpix.js", "js", "text/javascript; charset=utf-8"},
      {"/play/twinpix.data", "DATA", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Served s = Serve(dir, c.path);
    EXPECT_EQ(s.status, 200);
    EXPECT_EQ(s.body, c.body);
    EXPECT_EQ(s.type, c.type);
    // Threads in the page need shared memory, which only an isolated page gets.
    EXPECT_EQ(s.Header("Cross-Origin-Opener-Policy"), "same-origin");
    EXPECT_EQ(s.Header("Cross-Origin-Embedder-Policy"), "require-corp");
    EXPECT_EQ(s.Header("Content-Encoding"), "");
  }
  // Relative addresses in the page want the folder's slash.
  Served bare = Serve(dir, "/play");
  EXPECT_EQ(bare.status, 301);
  EXPECT_EQ(bare.Header("Location"), "/play/");
  // The compressed twin goes only to callers that take it.
  Served gz = Serve(dir, "/play/twinpix.js", {{"accept-encoding", "gzip, deflate, br"}});
  EXPECT_EQ(gz.body, "gzipped js");
  EXPECT_EQ(gz.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(gz.type, "text/javascript; charset=utf-8");
  EXPECT_EQ(Serve(dir, "/play/twinpix.wasm", {{"accept-encoding", "gzip"}}).body, "WASM");
  // An unchanged file is not sent again.
  const std::string etag = gz.Header("ETag");
  ASSERT_FALSE(etag.empty());
  Served again = Serve(dir, "/play/twinpix.js", {{"accept-encoding", "gzip"}, {"if-none-match", etag}});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  EXPECT_NE(Serve(dir, "/play/twinpix.js", {{"if-none-match", etag}}).status, 304);
}

TEST_F(Play, NothingOutsideThePageFolder) {
  const std::string dir = page_.string();
  for (const std::string path : {"/play/../secret.txt", "/play/..%2Fsecret.txt", "/play/%2e%2e/secret.txt",
                                 "/play/sub/x.js", "/play/link.js", "/play/.hidden", "/play/missing.js",
                                 "/play//etc/passwd", "/play/sub"}) {
    SCOPED_TRACE(path);
    Served s = Serve(dir, path);
    EXPECT_EQ(s.status, 404);
    EXPECT_EQ(s.body.find("not for you"), std::string::npos);
    EXPECT_EQ(s.body.find("deeper"), std::string::npos);
  }
  EXPECT_EQ(Serve(dir, "/play/index.html", {}, "POST").status, 405);
  // A server without a page folder has no page.
  EXPECT_EQ(Serve("", "/play/").status, 404);
}

// Through the whole API: the route is reached before the rate budgets and the week's work.
TEST(PlayApi, TheApiServesTheConfiguredFolder) {
  const auto dir = TestDir("play-api");
  std::filesystem::create_directories(dir / "page");
  std::ofstream(dir / "page" / "index.html") << "<html>";
  ServerSettings settings;
  settings.Set("server.page", (dir / "page").string());
  const std::string url = "sqlite:" + (dir / "server.sqlite").string();
  {
    server::Api api(settings, [url] { return OpenServerStore(url); }, "token");
    server::Request r;
    r.method = "GET";
    r.target = "/play/";
    r.peer = "127.0.0.1";
    server::Response answer = api.Handle(r);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "text/html; charset=utf-8");
    if (answer.bodyFile >= 0) ::close(answer.bodyFile);
  }
  RemoveTreeWhenFree(dir);
}

}  // namespace

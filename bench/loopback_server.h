/*
 * Serves strings over loopback TCP from a pool of threads that all block in accept on one
 * listening socket. Each thread takes a connection through reading, lookup and reply, then closes
 * it before accepting again, so the pool size caps the requests in flight. The callback runs on
 * those threads, possibly several at once, and its string must outlive the sending; null gives a
 * 404.
 */
#pragma once
// A loopback HTTP/1.1 server for the benches: fixed answers by path, one connection per request,
// a pool of threads, and a count of requests in flight. Started and stopped by the bench itself.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
 public:
  using Find = std::function<const std::string*(const std::string& path)>;
  explicit LoopbackServer(Find find, int threads = 16) : find_(std::move(find)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 1024);
    // The bind used port 0, so the kernel chose a free port; it has to be read back for BaseUrl.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    for (int i = 0; i < threads; ++i) pool_.emplace_back([this] { Accept(); });
  }
  ~LoopbackServer() {
    // Set before the shutdown, so a thread whose accept then fails sees it and returns; the
    // descriptor is closed only after every join.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    for (auto& t : pool_) t.join();
    ::close(fd_);
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Peak() const { return peak_; }
  int Requests() const { return requests_; }

 private:
  void Accept() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) {
        if (stop_) return;
        continue;
      }
      const int now = ++inFlight_;
      // Raises the peak without a lock: a failed exchange reloads p, so with now 5 and p 3,
      // another thread storing 6 ends the loop.
      for (int p = peak_; now > p && !peak_.compare_exchange_weak(p, now);) {
      }
      ++requests_;
      Answer(c);
      --inFlight_;
      ::close(c);
    }
  }
  void Answer(int c) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, size_t(n));
    }
    const size_t a = head.find(' '), b = head.find(' ', a + 1);
    std::string path = a == std::string::npos || b == std::string::npos ? "" : head.substr(a + 1, b - a - 1);
    // Collapses runs of slashes, so "GET //a/7.jpg HTTP/1.1" looks up "/a/7.jpg".
    path.erase(std::unique(path.begin(), path.end(), [](char x, char y) { return x == '/' && y == '/'; }), path.end());
    const std::string* body = find_(path);
    std::string reply = body ? "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n"
                             : "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
    static const std::string kNotFound = "not found";
    const std::string& payload = body ? *body : kNotFound;
    reply += "Content-Length: " + std::to_string(payload.size()) + "\r\nConnection: close\r\n\r\n";
    Send(c, reply);
    Send(c, payload);
  }
  static void Send(int c, const std::string& s) {
    for (size_t off = 0; off < s.size();) {
      // May take only part of the data, hence the offset; MSG_NOSIGNAL turns a closed peer into an
      // error instead of a SIGPIPE.
      ssize_t n = ::send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += size_t(n);
    }
  }

  Find find_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> inFlight_{0}, peak_{0}, requests_{0};
  std::vector<std::thread> pool_;
};


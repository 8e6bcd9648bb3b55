/*
 * Encodes commands into a string, writes it to a blocking TCP socket and parses the answers from a
 * read buffer shared by all the reading methods. Command does one round trip; to pipeline, call
 * Append repeatedly on one string, Send it once, then read one reply per command, in order. A
 * reply left unread would be taken as the answer to the next command.
 */
#pragma once
// A lean RESP client of redis-server on loopback, for benchmarks that set the store against it:
// commands written as arrays of bulk strings, replies read only as far as their shape.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

class Redis {
 public:
  explicit Redis(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("redis: connect");
  }
  ~Redis() { ::close(fd_); }
  // Lengths are byte counts, so arguments may hold spaces, line breaks or zeros: {"GET", "k"}
  // becomes *2, $3, GET, $1, k, each ended by CRLF.
  static void Append(std::string& out, const std::vector<std::string>& args) {
    out += "*" + std::to_string(args.size()) + "\r\n";
    for (const auto& a : args) out += "$" + std::to_string(a.size()) + "\r\n" + a + "\r\n";
  }
  void Send(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      // write may take only part of the data, so the loop resumes at the first unsent byte.
      ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n <= 0) throw std::runtime_error("redis: write");
      done += static_cast<size_t>(n);
    }
  }
  // Reads one reply; returns the number of bulk strings in it (an error throws).
  size_t Reply() {
    std::string line = ReadLine();
    switch (line[0]) {
      case '+': case ':': return 0;
      case '-': throw std::runtime_error("redis: " + line);
      case '$': {
        long n = std::atol(line.c_str() + 1);
        // The 2 extra bytes are the CRLF after the payload. A null bulk string ($-1) has neither,
        // yet still counts as 1.
        if (n >= 0) Skip(static_cast<size_t>(n) + 2);
        return 1;
      }
      case '*': {
        long n = std::atol(line.c_str() + 1);
        size_t strings = 0;
        // Elements are replies themselves, so nested arrays add their strings to the total.
        for (long i = 0; i < n; ++i) strings += Reply();
        return strings;
      }
      default: throw std::runtime_error("redis: bad reply");
    }
  }
  // A bulk string reply's text.
  std::string Bulk() {
    std::string line = ReadLine();
    if (line.empty() || line[0] != '$') throw std::runtime_error("redis: " + line);
    std::string out;
    for (long n = std::atol(line.c_str() + 1); n > 0; --n) {
      Fill();
      out += buf_[pos_++];
    }
    Skip(2);
    return out;
  }
  size_t Command(const std::vector<std::string>& args) {
    std::string s;
    Append(s, args);
    Send(s);
    return Reply();
  }

 private:
  void Fill() {
    // Reads only once the buffer is used up, so bytes of later replies already received are kept.
    if (pos_ < buf_.size()) return;
    buf_.resize(65536);
    ssize_t n = ::read(fd_, buf_.data(), buf_.size());
    if (n <= 0) throw std::runtime_error("redis: read");
    buf_.resize(static_cast<size_t>(n));
    pos_ = 0;
  }
  std::string ReadLine() {
    std::string line;
    for (;;) {
      Fill();
      char c = buf_[pos_++];
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
    return line;
  }
  void Skip(size_t n) {
    while (n) {
      Fill();
      size_t take = std::min(n, buf_.size() - pos_);
      pos_ += take;
      n -= take;
    }
  }
  int fd_ = -1;
  std::string buf_;
  size_t pos_ = 0;
};

#include "server/http_server.h"

#include "server/limits.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace server {

namespace {

// One request's state, from its request line to its answer.
struct Exchange {
  std::string target;  // as sent, before the library decodes anything
  Request request;
  size_t limit = 0;
  bool started = false;
  bool counted = false;
  bool replied = false;
  size_t received = 0;
};

// Past this many bytes a refused body is no longer read to its end.
constexpr size_t kMaxDropped = server_limits::kMaxBodyBytes;
// The most of a body made room for before it comes.
constexpr unsigned long long kReserved = 1ull << 20;

enum MHD_Result CollectHeader(void* cls, enum MHD_ValueKind, const char* key, const char* value) {
  auto* headers = static_cast<std::map<std::string, std::string>*>(cls);
  std::string name(key ? key : "");
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  (*headers)[name] = value ? value : "";
  return MHD_YES;
}

// How a request says where its body ends. A head that says it two ways (a length and chunks, two
// different lengths, a coding other than chunked, a name with blanks around it) would be split in
// one place here and in another by a proxy in front: the rest would pass for a request of its own.
struct Framing {
  int lengths = 0;
  std::string length;
  bool differentLengths = false;
  int codings = 0;
  bool otherCoding = false;
  bool blankInName = false;

  bool Ambiguous() const { return blankInName || differentLengths || otherCoding || codings > 1 || (codings && lengths); }
};

enum MHD_Result NoteFraming(void* cls, enum MHD_ValueKind, const char* key, const char* value) {
  auto* f = static_cast<Framing*>(cls);
  std::string name(key ? key : "");
  if (name.find_first_of(" \t") != std::string::npos) f->blankInName = true;
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string v(value ? value : "");
  if (name == "content-length") {
    if (f->lengths++ && v != f->length) f->differentLengths = true;
    f->length = v;
  } else if (name == "transfer-encoding") {
    ++f->codings;
    for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v != "chunked") f->otherCoding = true;
  }
  return MHD_YES;
}

std::string AddressText(const sockaddr* sa) {
  if (!sa) return "";
  char text[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  } else if (sa->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
  }
  return text;
}

std::string PeerOf(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return info ? AddressText(info->client_addr) : "";
}

}  // namespace

struct HttpServer::Glue {
  static void* UriLog(void* cls, const char* uri, MHD_Connection*) {
    auto* x = new Exchange;
    x->target = uri ? uri : "";
    return x;
  }

  static size_t KeepRaw(void*, MHD_Connection*, char* s) { return std::strlen(s); }

  static void Completed(void* cls, MHD_Connection*, void** con_cls, enum MHD_RequestTerminationCode) {
    auto* self = static_cast<HttpServer*>(cls);
    auto* x = static_cast<Exchange*>(*con_cls);
    if (x && x->counted) self->api_.metrics().SetInFlight(self->inFlight_.fetch_sub(1) - 1);
    delete x;
    *con_cls = nullptr;
  }

  // Past its share an address key's new connection is closed at once. The library's own cap per
  // address counts each IPv6 address, so a host with a /64 would have no cap.
  static enum MHD_Result Accept(void* cls, const sockaddr* addr, socklen_t) {
    auto* self = static_cast<HttpServer*>(cls);
    return self->perAddress_->Take(AddressText(addr)) ? MHD_YES : MHD_NO;
  }

  static void Connection(void* cls, MHD_Connection* c, void** context, enum MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<HttpServer*>(cls);
    if (self->perAddress_) {
      // The peer as counted when it was let in, released when the connection closes.
      if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        *context = new std::string(PeerOf(c));
      } else if (auto* peer = static_cast<std::string*>(*context)) {
        self->perAddress_->Release(*peer);
        delete peer;
        *context = nullptr;
      }
    }
    long open = code == MHD_CONNECTION_NOTIFY_STARTED ? self->open_.fetch_add(1) + 1 : self->open_.fetch_sub(1) - 1;
    self->api_.metrics().SetConnections(open);
  }

  static enum MHD_Result Answer(void* cls, MHD_Connection* c, const char*, const char* method, const char*,
                                const char* upload, size_t* uploadSize, void** con_cls) {
    auto* self = static_cast<HttpServer*>(cls);
    auto* x = static_cast<Exchange*>(*con_cls);
    if (!x) return MHD_NO;
    if (!x->started) {
      x->started = true;
      x->counted = true;
      self->api_.metrics().SetInFlight(self->inFlight_.fetch_add(1) + 1);
      x->request.method = method ? method : "";
      x->request.target = x->target;
      MHD_get_connection_values(c, MHD_HEADER_KIND, CollectHeader, &x->request.headers);
      x->request.peer = PeerOf(c);
      Framing framing;
      MHD_get_connection_values(c, MHD_HEADER_KIND, NoteFraming, &framing);
      if (framing.Ambiguous()) return Refuse(c, x, Error(400, "bad_request", "the request's head says two ways where its body ends"));
      x->limit = self->api_.BodyLimit(x->request.method, x->target, &x->request.headers);
      // From here on the connection is in use: the longer idle time-out applies.
      MHD_set_connection_option(c, MHD_CONNECTION_OPTION_TIMEOUT, static_cast<unsigned>(self->options_.idleTimeoutS));
      auto len = x->request.headers.find("content-length");
      if (len != x->request.headers.end()) {
        // Room for the body at once, up to a tree write's size: grown by doubling, each
        // connection's thread would keep the copies it outgrew.
        const unsigned long long announced = std::strtoull(len->second.c_str(), nullptr, 10);
        if (announced <= x->limit) x->request.body.reserve(static_cast<size_t>(std::min<unsigned long long>(announced, kReserved)));
      }
      if (len != x->request.headers.end() && std::strtoull(len->second.c_str(), nullptr, 10) > x->limit) {
        x->request.bodyTooLarge = true;
        // A client that waits for "100 Continue", or one announcing far too much, is answered
        // before a byte of the body is read (the connection then closes). Others are read to the
        // end, dropping the body, so that they see the answer.
        const bool expects = x->request.headers.count("expect") > 0;
        if (expects || std::strtoull(len->second.c_str(), nullptr, 10) > kMaxDropped) return Reply(self, c, x);
      }
      return MHD_YES;
    }
    if (*uploadSize > 0) {
      x->received += *uploadSize;
      if (!x->request.bodyTooLarge && x->request.body.size() + *uploadSize <= x->limit) {
        x->request.body.append(upload, *uploadSize);
      } else {
        x->request.bodyTooLarge = true;
        x->request.body.clear();
      }
      *uploadSize = 0;
      // Only a refused body is cut short; one within its limit (a restore's) is read whole.
      if (x->request.bodyTooLarge && x->received > kMaxDropped && !x->replied) return Reply(self, c, x);
      return MHD_YES;
    }
    if (x->replied) return MHD_YES;
    return Reply(self, c, x);
  }

  // Answered before the body, and the connection closed: nothing after the head is read as a request.
  static enum MHD_Result Refuse(MHD_Connection* c, Exchange* x, const Response& r) {
    x->replied = true;
    MHD_Response* resp = MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!resp) return MHD_NO;
    MHD_add_response_header(resp, "Content-Type", r.contentType.c_str());
    MHD_add_response_header(resp, "Connection", "close");
    enum MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(r.status), resp);
    MHD_destroy_response(resp);
    return ok;
  }

  static enum MHD_Result Reply(HttpServer* self, MHD_Connection* c, Exchange* x) {
    x->replied = true;
    Response r = self->api_.Handle(x->request);
    MHD_Response* resp = nullptr;
    if (r.bodyFile >= 0) {
      struct stat st {};
      if (fstat(r.bodyFile, &st) == 0) resp = MHD_create_response_from_fd(static_cast<uint64_t>(st.st_size), r.bodyFile);
      if (!resp) close(r.bodyFile);  // otherwise the response closes it
    } else {
      resp = MHD_create_response_from_buffer(r.body.size(), r.body.data(), MHD_RESPMEM_MUST_COPY);
    }
    if (!resp) return MHD_NO;
    MHD_add_response_header(resp, "Content-Type", r.contentType.c_str());
    for (const auto& [k, v] : r.headers) MHD_add_response_header(resp, k.c_str(), v.c_str());
    if (self->draining_.load()) MHD_add_response_header(resp, "Connection", "close");
    enum MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(r.status), resp);
    MHD_destroy_response(resp);
    return ok;
  }
};

HttpServer::HttpServer(Api& api, Options options) : api_(api), options_(std::move(options)) {}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start() {
  const std::string& listen = options_.listen;
  size_t colon = listen.rfind(':');
  if (colon == std::string::npos) throw std::runtime_error("--listen takes host:port, not \"" + listen + "\"");
  std::string host = listen.substr(0, colon);
  const int port = std::atoi(listen.c_str() + colon + 1);
  if (port < 0 || port > 65535) throw std::runtime_error("--listen: no such port in \"" + listen + "\"");
  sockaddr_storage addr{};
  bool v6 = false;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    v6 = true;
  }
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET6, host.c_str(), &a->sin6_addr) != 1) throw std::runtime_error("--listen: bad address " + host);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.empty() ? "0.0.0.0" : host.c_str(), &a->sin_addr) != 1)
      throw std::runtime_error("--listen: bad address " + host);
  }
  unsigned flags = MHD_USE_ITC | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG;
  if (v6) flags |= MHD_USE_IPv6;
  if (options_.threads <= 0) flags |= MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL;
  else flags |= MHD_USE_EPOLL;
  std::vector<MHD_OptionItem> opts = {
      {MHD_OPTION_SOCK_ADDR, 0, &addr},
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(options_.maxConnections), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(options_.headerTimeoutS), nullptr},
      {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Glue::UriLog), this},
      {MHD_OPTION_UNESCAPE_CALLBACK, reinterpret_cast<intptr_t>(&Glue::KeepRaw), this},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Glue::Completed), this},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Glue::Connection), this},
      // The pool is cleared on every request, so it is no larger than a request's head needs;
      // bodies come through in pieces and do not have to fit.
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, 16 * 1024, nullptr},
      {MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024, nullptr},
  };
  if (options_.threads > 1) opts.push_back({MHD_OPTION_THREAD_POOL_SIZE, options_.threads, nullptr});
  opts.push_back({MHD_OPTION_END, 0, nullptr});
  // One address may not hold every connection.
  MHD_AcceptPolicyCallback accept = nullptr;
  if (options_.connectionsPerAddress > 0) {
    perAddress_ = std::make_unique<server_limits::ConnectionCounter>(options_.connectionsPerAddress);
    accept = &Glue::Accept;
  }
  daemon_ = MHD_start_daemon(flags, 0, accept, this, &Glue::Answer, this, MHD_OPTION_ARRAY, opts.data(),
                             MHD_OPTION_END);
  if (!daemon_) throw std::runtime_error("cannot listen on " + listen);
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : port;
}

bool HttpServer::Drain(int timeoutS) {
  if (!daemon_) return true;
  draining_.store(true);
  MHD_socket s = MHD_quiesce_daemon(daemon_);
  if (s != MHD_INVALID_SOCKET) close(s);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutS);
  while (inFlight_.load() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool clean = inFlight_.load() == 0;
  Stop();
  return clean;
}

void HttpServer::Stop() {
  if (daemon_) MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

}  // namespace server

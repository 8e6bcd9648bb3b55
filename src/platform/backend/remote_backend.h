#pragma once
// The networked backend: the same services as the embedded one, served by the game server at
// backend.url over HTTP. The database, the file store, accounts and remote configuration live on
// the server; push messaging stays the data folder's (push_messages.txt).
//
// A device identifies itself with its identifier and its secret (the data folder's device_secret,
// given by the server at first contact); the operator tool uses the operator token instead.
// Requests go out one at a time per lane (the database with accounts and configuration, and the
// file store), in the order issued, so writes issued one after another land in that order, as
// they do on the embedded backend. Answers complete their tasks on the backend's own completion
// thread.
#include "platform/backend/embedded_backend.h"

#include <memory>
#include <string>

struct RemoteBackendOptions {
  std::string baseUrl;  // "http://127.0.0.1:8790", no trailing slash needed
  // A device: its identifier and secret. The operator: the token (identifier and secret empty).
  std::string deviceId;
  std::string deviceSecret;
  std::string operatorToken;
  double connectTimeoutS = 10;
  double totalTimeoutS = 60;
  long lowSpeedBytesPerS = 1024;
  long lowSpeedTimeS = 15;
  // Remote configuration fetches: the same window as the embedded backend's.
  int fetchLimit = 10;
  double fetchWindowS = 60;
  // The data folder, for push messaging's token and message file; empty: no messaging service.
  std::string dataDir;
};

class RemoteConnection;

// One server: its services, and the first contact that gives the device its secret.
class RemoteBackend {
 public:
  explicit RemoteBackend(RemoteBackendOptions options);
  ~RemoteBackend();
  RemoteBackend(const RemoteBackend&) = delete;
  RemoteBackend& operator=(const RemoteBackend&) = delete;

  // "available" once the server answers an identified request, else why it cannot be used (the
  // server is not reached, or refuses this device). A device without a secret first asks for one
  // (POST /devices) and keeps it in dataDir/device_secret, mode 0600; a secret the server no
  // longer knows is replaced the same way. The task completes on the completion thread.
  BackendTask<std::string> Connect();
  // The services; they send the identity known at the time of each request.
  const BackendServices& Services() const { return services_; }

 private:
  std::shared_ptr<RemoteConnection> connection_;
  BackendServices services_;
};

// The path of a database node as the server addresses it: "/db/UsersNew/Top%20Score%201.json".
// Throws StoreError for a refused key.
std::string RemoteDbTarget(const std::string& path);

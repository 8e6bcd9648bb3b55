#pragma once
// The backend the game talks to: the embedded backend over the data folder, opened on first use.
// Tests install their own services instead.
#include "platform/backend/embedded_backend.h"

#include <string>

class DefaultBackend {
 public:
  // "available", or the reason the services cannot be used (the data folder cannot be opened).
  // Opens the services when they are not open yet; the task completes before it is returned.
  static BackendTask<std::string> CheckDependencies();
  // The open services; empty handles until CheckDependencies has answered "available".
  static BackendServices Services();
  // Replaces the services (tests); an empty set makes the next check open the data folder again.
  static void Install(BackendServices services);
  static void Reset() { Install(BackendServices{}); }
};

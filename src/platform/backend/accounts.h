#pragma once
// Accounts by e-mail address and password. Addresses match without regard to ASCII case; the
// password is kept only as an argon2id hash.
#include "platform/backend/backend_task.h"

#include <optional>
#include <string>

struct AuthUser {
  std::string uid;
  std::string email;
  std::string displayName;
};

class AuthService {
 public:
  virtual ~AuthService() = default;
  // Fails with InvalidEmail, WeakPassword (fewer than 6 characters) or EmailAlreadyInUse.
  // Success signs the new account in.
  virtual BackendTask<AuthUser> CreateAccount(const std::string& email, const std::string& password) = 0;
  // Fails with InvalidCredentials for an unknown address and for a wrong password alike.
  virtual BackendTask<AuthUser> SignIn(const std::string& email, const std::string& password) = 0;
  virtual std::optional<AuthUser> CurrentUser() const = 0;  // any thread
  virtual void SignOut() = 0;
};

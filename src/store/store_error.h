#pragma once
// Failures of the JSON tree store. A refused key, path or value leaves the store untouched.
#include <stdexcept>
#include <string>

class StoreError : public std::runtime_error {
 public:
  enum class Kind {
    BadKey,    // empty, too long, or holding a character keys may not hold
    TooDeep,   // more than 32 levels from the root
    BadValue,  // not storable as JSON (a number that is not finite, a primitive at the root)
    Storage,   // the database file failed
  };
  StoreError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

#pragma once
// The operator token: read from its file, or made (32 random bytes, base64url, mode 0600) when
// the file is missing. Throws std::runtime_error when the file cannot be read or made.
#include <string>

std::string LoadOrMakeOperatorToken(const std::string& file, bool* made = nullptr);

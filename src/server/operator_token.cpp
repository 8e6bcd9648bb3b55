#include "server/operator_token.h"

#include "platform/core/log.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

std::string LoadOrMakeOperatorToken(const std::string& file, bool* made) {
  if (made) *made = false;
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  std::ifstream in(file);
  if (!in) {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char text[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // O_EXCL: two instances starting together do not overwrite each other's token.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) return LoadOrMakeOperatorToken(file, made);
    if (fd < 0) throw std::runtime_error("cannot make the operator token file " + file + ": " + std::strerror(errno));
    fchmod(fd, 0600);
    std::string line = std::string(text) + "\n";
    bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ok = fsync(fd) == 0 && ok;
    close(fd);
    if (!ok) throw std::runtime_error("cannot write the operator token file " + file);
    if (made) *made = true;
    return text;
  }
  std::string token;
  std::getline(in, token);
  while (!token.empty() && (token.back() == '\r' || token.back() == ' ' || token.back() == '\t')) token.pop_back();
  if (token.empty()) throw std::runtime_error("the operator token file " + file + " is empty");
  struct stat st {};
  if (stat(file.c_str(), &st) == 0 && (st.st_mode & 077))
    Log::Warning("the operator token file " + file + " can be read by others; chmod 600 it");
  return token;
}

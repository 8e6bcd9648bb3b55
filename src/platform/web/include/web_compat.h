// Read before every source of the page. The page's C++ library lacks the floating-point forms of
// to_chars/from_chars and the raw syscall(); these stand in, so the game's sources stay as they are.
#pragma once
#ifdef __cplusplus
#include <charconv>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace std {
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
inline to_chars_result twinpix_to_chars(char* first, char* last, T value, int base = 10) {
  return to_chars(first, last, value, base);
}
// The shortest form that reads back as the same value, as the standard one gives.
inline to_chars_result twinpix_to_chars(char* first, char* last, double value) {
  char buf[40];
  int n = 0;
  for (int precision = 1; precision <= 17; ++precision) {
    n = std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  if (n < 0 || n > last - first) return {last, errc::value_too_large};
  std::memcpy(first, buf, static_cast<size_t>(n));
  return {first + n, errc()};
}
inline to_chars_result twinpix_to_chars(char* first, char* last, float value) {
  return twinpix_to_chars(first, last, static_cast<double>(value));
}
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
inline from_chars_result twinpix_from_chars(const char* first, const char* last, T& value, int base = 10) {
  return from_chars(first, last, value, base);
}
inline from_chars_result twinpix_from_chars(const char* first, const char* last, double& value) {
  // strtod wants a terminated text and takes leading blanks and signs from_chars refuses.
  if (first == last || *first == ' ' || *first == '+' || *first == '\t' || *first == '\n')
    return {first, errc::invalid_argument};
  char buf[128];
  const size_t len = static_cast<size_t>(last - first);
  if (len >= sizeof buf) return {first, errc::invalid_argument};
  std::memcpy(buf, first, len);
  buf[len] = '\0';
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(buf, &end);
  if (end == buf) return {first, errc::invalid_argument};
  if (errno == ERANGE) return {first + (end - buf), errc::result_out_of_range};
  value = v;
  return {first + (end - buf), errc()};
}
}  // namespace std
#define to_chars twinpix_to_chars
#define from_chars twinpix_from_chars

#include <unistd.h>
#ifndef SYS_gettid
#define SYS_gettid 224
inline long syscall(long, ...) { return -1; }
#endif
#endif

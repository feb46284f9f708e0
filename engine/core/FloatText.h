#pragma once
// The shortest decimal text that reads back as the same float ("0.1", not "0.100000001").
// Every C++ library we build with has to give the same digits, including the browser's, whose
// library has no floating-point to_chars.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace eng {

inline std::string shortestText(float f) {
  char buf[32];
#if defined(__cpp_lib_to_chars)
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
#else
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  return buf;
#endif
}

}  // namespace eng

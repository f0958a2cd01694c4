// Reading the arguments of a call from the page (a program command or a shell operation): each failure
// names the argument and the command, in one wording.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"

namespace tarvik {

class ArgReader {
 public:
  struct Invalid {
    std::string message;
  };
  ArgReader(const json& args, std::string command) : args_(args), command_(std::move(command)) {}

  bool boolean(const char* key) const;
  std::string text(const char* key) const;
  uint32_t u32(const char* key) const;
  double number(const char* key) const;
  // A number from `lo` to `hi`, its fraction dropped.
  int int_in(const char* key, int lo, int hi) const;
  // Absent or null gives std::nullopt.
  std::optional<std::string> optional_text(const char* key) const;
  // Any JSON value, null included; absent is an error.
  json any(const char* key) const;
  // Absent gives null.
  json any_or_null(const char* key) const;

  // Throws Invalid for `key`, with `why` after the names.
  [[noreturn]] void fail(const char* key, const std::string& why) const;

 private:
  const json& require(const char* key) const;
  const json& args_;
  std::string command_;
};

}  // namespace tarvik

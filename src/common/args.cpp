/*
 * Turns the JSON arguments of one command into typed values, or throws ArgReader::Invalid with a
 * message naming the key and the command. Getters of required values go through require and then
 * check the JSON type before converting, so a wrong type ends in fail and not in the JSON
 * library's own exception. The reader holds only a reference to the arguments, so they must
 * outlive it.
 */
#include "common/args.h"

#include "common/numbers.h"

namespace tarvik {
namespace {

std::string type_name(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

}  // namespace

void ArgReader::fail(const char* key, const std::string& why) const {
  throw Invalid{"invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + why};
}

// A key holding null counts as present: it passes here and is refused by the typed getter, as in
// "invalid type: null, expected a boolean". The presence test must come first, because indexing a
// const object by a missing key is undefined.
const json& ArgReader::require(const char* key) const {
  if (!args_.is_object() || !args_.contains(key)) fail(key, "command " + command_ + " missing required key " + key);
  return args_[key];
}

bool ArgReader::boolean(const char* key) const {
  const json& v = require(key);
  if (!v.is_boolean()) fail(key, "invalid type: " + type_name(v) + ", expected a boolean");
  return v.get<bool>();
}

std::string ArgReader::text(const char* key) const {
  const json& v = require(key);
  if (!v.is_string()) fail(key, "invalid type: " + type_name(v) + ", expected a string");
  return v.get<std::string>();
}

uint32_t ArgReader::u32(const char* key) const {
  const json& v = require(key);
  if (v.is_number_unsigned()) {
    const auto n = v.get<uint64_t>();
    if (n <= UINT32_MAX) return static_cast<uint32_t>(n);
    fail(key, "invalid value: integer `" + std::to_string(n) + "`, expected u32");
  }
  // The library also answers true here for unsigned values, but those have already returned or
  // thrown above. What is left is signed, so both ends need checking: -1 is refused as an invalid
  // value, while 5.0 falls through to the type error.
  if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    if (n >= 0 && n <= static_cast<int64_t>(UINT32_MAX)) return static_cast<uint32_t>(n);
    fail(key, "invalid value: integer `" + std::to_string(n) + "`, expected u32");
  }
  fail(key, "invalid type: " + type_name(v) + ", expected u32");
}

double ArgReader::number(const char* key) const {
  const json& v = require(key);
  if (!v.is_number()) fail(key, "invalid type: " + type_name(v) + ", expected a number");
  return v.get<double>();
}

int ArgReader::int_in(const char* key, int lo, int hi) const {
  if (auto v = int_in_range(number(key), lo, hi)) return *v;
  fail(key, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
}

std::optional<std::string> ArgReader::optional_text(const char* key) const {
  if (!args_.is_object() || !args_.contains(key) || args_[key].is_null()) return std::nullopt;
  const json& v = args_[key];
  if (!v.is_string()) fail(key, "invalid type: " + type_name(v) + ", expected a string or null");
  return v.get<std::string>();
}

json ArgReader::any(const char* key) const { return require(key); }

// The result cannot tell an absent key from an explicit null.
json ArgReader::any_or_null(const char* key) const {
  return args_.is_object() && args_.contains(key) ? args_[key] : json();
}

}  // namespace tarvik

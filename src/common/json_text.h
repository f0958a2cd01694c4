// JSON texts that pass through the program without being built into a tree: the fast check that a text
// is one well-formed value, and the canonical form that documents are kept in.
#pragma once
#include <cstddef>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace tarvik::json_text {

// Deeper nesting is refused: no document needs it, and recursive readers would run out of stack.
inline constexpr size_t kMaxDepth = kMaxJsonDepth;

// Bytes past a text's end that `check` reads; a text whose capacity leaves this room is not copied.
inline constexpr size_t kPadding = 64;

// The text is one JSON value in valid UTF-8, nested at most kMaxDepth levels; else the reason.
Result<void> check(const std::string& text);

// The text as compact ASCII JSON (other characters escaped) whose objects list their members in ascending
// byte order of key, a key that occurs twice keeping its last value; or the reason it is not such JSON
// (syntax errors name the line and column). Nesting past kMaxDepth is refused before anything is built.
// ASCII keeps a large text cheap to hand to the page: the web view stores it one byte a character.
Result<std::string> canonical(std::string_view text);

}  // namespace tarvik::json_text

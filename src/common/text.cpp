/*
 * Turns bytes from outside into well-formed UTF-8 and offers small parsing helpers on top. One
 * decoder, which accepts or measures a single sequence, drives both the repairing copy and the
 * validity check, so the two agree on what is well formed. Lower-casing repairs its input first.
 * Splitting, trimming and prefix-taking return views into the caller's text, which must therefore
 * outlive them.
 */
#include "common/text.h"

#include <glib.h>

#include <cstdint>

namespace tarvik::text {
namespace {

// Length of the well-formed sequence at s[i], or 0 when the bytes there do not start one. `*consumed`
// receives the length of the maximal ill-formed subpart to skip in that case.
size_t decode_one(std::string_view s, size_t i, size_t* consumed) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  const size_t n = s.size();
  if (c < 0x80) return 1;
  size_t len = 0;
  // Bounds for the second byte, narrowed after some lead bytes: E0 and F0 raise the floor to
  // refuse overlong forms, ED lowers the ceiling to refuse surrogates, and F4 lowers it to stop at
  // U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *consumed = 1;
    return 0;
  }
  size_t k = 1;
  // k counts the bytes accepted so far, so a failure skips at least the lead byte and leaves the
  // offending byte to be decoded afresh. E2 82 41 stops at k = 2: one replacement, then "A".
  for (; k < len; ++k) {
    if (i + k >= n) break;
    const uint8_t t = b(i + k);
    const uint8_t l = (k == 1) ? lo : 0x80;
    const uint8_t h = (k == 1) ? hi : 0xBF;
    if (t < l || t > h) break;
  }
  if (k == len) return len;
  *consumed = k;
  return 0;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  // A starting size only: a single bad byte grows into the three bytes of U+FFFD.
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t skip = 0;
    const size_t len = decode_one(bytes, i, &skip);
    if (len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      i += skip;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    size_t skip = 0;
    const size_t len = decode_one(bytes, i, &skip);
    if (!len) return false;
    i += len;
  }
  return true;
}

std::string path_to_text(const std::filesystem::path& p) { return lossy_utf8(p.native()); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // A separator at the end yields a last empty piece: "a,,b," gives "a", "", "b", "".
  for (;;) {
    const size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

std::string_view trim(std::string_view s) {
  // ASCII white space plus the multi-byte White_Space code points the game or a clipboard may carry.
  static constexpr std::string_view wide[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  // Narrows the captured `s` at one end until a pass removes nothing, so mixed ASCII and wide
  // spaces go in any order. Wide ones are removed as whole sequences.
  auto strip = [&](bool front) {
    for (bool again = true; again && !s.empty();) {
      again = false;
      const char c = front ? s.front() : s.back();
      if (c == ' ' || (c >= '\t' && c <= '\r')) {
        s = front ? s.substr(1) : s.substr(0, s.size() - 1);
        again = true;
        continue;
      }
      for (auto w : wide) {
        if (front ? s.starts_with(w) : s.ends_with(w)) {
          s = front ? s.substr(w.size()) : s.substr(0, s.size() - w.size());
          again = true;
          break;
        }
      }
    }
  };
  strip(true);
  strip(false);
  return s;
}

std::optional<uint32_t> parse_u32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so v is at most UINT32_MAX before the next multiplication and the
    // 64-bit sum cannot wrap. "4294967296" is refused at its last digit.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

std::string unicode_lower(std::string_view utf8) {
  // GLib's case conversion requires valid UTF-8. The result may differ in byte length from the
  // input, so offsets into one do not fit the other.
  const std::string valid = lossy_utf8(utf8);
  g_autofree gchar* lower = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  return lower ? lower : "";
}

size_t char_count(std::string_view utf8) {
  size_t n = 0;
  for (const char c : utf8)
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string_view first_chars(std::string_view utf8, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<uint8_t>(utf8[i]) & 0xC0) == 0x80) continue;
    // Cuts at the lead byte of the character after the n-th, so no sequence is split: for "aéb"
    // and n = 2 the cut falls at byte 3.
    if (chars == n) return utf8.substr(0, i);
    ++chars;
  }
  return utf8;
}

}  // namespace tarvik::text

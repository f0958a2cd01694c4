// Minisign public keys and signatures, verified with libsodium: Ed25519 over the file itself (the legacy
// "Ed" form) or over its BLAKE2b-512 hash (the pre-hashed "ED" form that minisign writes by default),
// plus the signature over the trusted comment. Anything else is refused with a reason.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarvik::platform::updater {

struct PublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

// A key as the build carries it: the base64 of a minisign public-key file (its comment line and its
// key line).
Result<PublicKey> parse_public_key(std::string_view base64_file);

// Checks `message` against `base64_signature`, the base64 of a minisign signature file, and the trusted
// comment against its signature. Succeeds with the trusted comment.
Result<std::string> verify_signature(std::string_view message, std::string_view base64_signature, const PublicKey& key);

// Checks only the trusted comment of `base64_signature` (it needs no file: its signature covers the file's
// signature and the comment). Succeeds with the comment.
Result<std::string> verify_trusted_comment(std::string_view base64_signature, const PublicKey& key);

// A key id as minisign prints it ("1CD971D8EA298811").
std::string key_id_text(const std::array<uint8_t, 8>& id);

}  // namespace tarvik::platform::updater

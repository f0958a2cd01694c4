/*
 * Reads minisign key and signature files and checks their Ed25519 signatures with libsodium. The
 * input is base64 in two layers: the outer one wraps the whole text file, and the key and
 * signature lines inside it are base64 again. read_signature_file does the work shared by both
 * verifiers: it parses, matches the key id and checks the trusted comment's signature.
 * verify_trusted_comment stops there, while verify_signature goes on to check the message itself.
 * A comment is thus handed out only after its own signature has matched.
 */
#include "platform/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace tarvik::platform::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
  // The static runs sodium_init once, even with several threads. It returns 1 when the library is
  // already initialised, so only a negative value is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::optional<std::string> from_base64(std::string_view text) {
  // Four characters decode to at most three bytes, and the extra three cover an incomplete last
  // group: 10 characters get room for 9 bytes.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder may stop at a foreign character and still report success, so
  // end must also have reached the end of the text. No characters are set to be ignored, which is
  // why callers trim line ends first.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// The file's lines without their line ends (a last empty line is dropped).
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

const uint8_t* bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

std::string key_id_text(const std::array<uint8_t, 8>& id) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // The last byte is printed first, so a stored id that begins with 0x11 ends in "11" as text.
  for (size_t i = id.size(); i-- > 0;) {
    out += hex[id[i] >> 4];
    out += hex[id[i] & 15];
  }
  return out;
}

Result<PublicKey> parse_public_key(std::string_view base64_file) {
  // These messages are fragments without a capital or full stop, because callers put them after
  // "The update key of this build is not valid:".
  if (!sodium_ready()) return make_error("the signature library could not start");
  const std::string_view setting = trim(base64_file);
  if (setting.empty()) return make_error("no key is set");
  const auto file = from_base64(setting);
  if (!file) return make_error("it is not valid base64");
  const auto lines = lines_of(*file);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) return make_error("it is not a minisign public key file");
  const auto raw = from_base64(trim(lines[1]));
  // Two algorithm bytes, eight of key id and 32 of key make 42. The exact size is what keeps the
  // fixed offsets below within bounds.
  if (!raw || raw->size() != 2 + 8 + 32) return make_error("its key line is not a minisign public key");
  if (raw->substr(0, 2) != "Ed") return make_error("its key uses an algorithm other than Ed25519");
  PublicKey key;
  std::copy_n(bytes(*raw) + 2, 8, key.key_id.begin());
  std::copy_n(bytes(*raw) + 10, 32, key.key.begin());
  return key;
}

namespace {

// A signature file's parts: the signature of the file and the global signature over it and the trusted
// comment.
struct SignatureFile {
  std::string algorithm;  // "Ed" (the file itself) or "ED" (its BLAKE2b-512 hash)
  std::string signature;  // 64 bytes
  std::string comment;
  std::string global;  // 64 bytes
};

Result<SignatureFile> read_signature_file(std::string_view base64_signature, const PublicKey& key) {
  if (!sodium_ready()) return make_error("The signature library could not start.");
  const auto file = from_base64(trim(base64_signature));
  if (!file) return make_error("The update's signature is not valid base64.");
  const auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return make_error("The update's signature is not a minisign signature.");
  const auto sig = from_base64(trim(lines[1]));
  const auto global = from_base64(trim(lines[3]));
  // The first line decodes to 2 + 8 + 64 = 74 bytes, so cutting it at 10 below leaves exactly the
  // 64 that the verify call reads.
  if (!sig || sig->size() != 2 + 8 + 64 || !global || global->size() != 64)
    return make_error("The update's signature is not a minisign signature.");

  // The comment is not trimmed, since its signature covers its exact bytes; only the prefix,
  // including its trailing space, is cut off.
  SignatureFile out{sig->substr(0, 2), sig->substr(10), std::string(lines[2].substr(kTrusted.size())), *global};
  if (out.algorithm != "Ed" && out.algorithm != "ED")
    return make_error("The update's signature uses an unknown algorithm.");
  std::array<uint8_t, 8> id{};
  std::copy_n(bytes(*sig) + 2, 8, id.begin());
  // The id only helps to give a clearer message for a wrong key. It proves nothing by itself; the
  // signature checks do that.
  if (id != key.key_id)
    return make_error("The update is signed with another key (" + key_id_text(id) + ", expected " +
                      key_id_text(key.key_id) + ").");

  // The trusted comment is signed together with the file's signature.
  const std::string signed_comment = out.signature + out.comment;
  // The verify call returns 0 for a match, so a nonzero result is the failure. The signed bytes
  // are the 64 raw signature bytes directly followed by the comment, which ties the comment to
  // this one file signature.
  if (crypto_sign_verify_detached(bytes(out.global), bytes(signed_comment), signed_comment.size(), key.key.data()))
    return make_error("The update's trusted comment does not match its signature.");
  return out;
}

}  // namespace

Result<std::string> verify_trusted_comment(std::string_view base64_signature, const PublicKey& key) {
  auto file = read_signature_file(base64_signature, key);
  if (!file) return Error{file.error()};
  return std::move(file->comment);
}

Result<std::string> verify_signature(std::string_view message, std::string_view base64_signature,
                                     const PublicKey& key) {
  auto file = read_signature_file(base64_signature, key);
  if (!file) return Error{file.error()};
  const uint8_t* signature = bytes(file->signature);
  int bad = 0;
  if (file->algorithm == "ED") {
    // The largest output size is 64 bytes, the 512 bits that the "ED" form signs. The null key
    // below makes it a plain, unkeyed hash.
    std::array<uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), bytes(message), message.size(), nullptr, 0);
    bad = crypto_sign_verify_detached(signature, hash.data(), hash.size(), key.key.data());
  } else {
    // read_signature_file lets only two algorithms through, so this branch is always "Ed".
    bad = crypto_sign_verify_detached(signature, bytes(message), message.size(), key.key.data());
  }
  if (bad) return make_error("The update's signature does not match the downloaded file.");
  return std::move(file->comment);
}

}  // namespace tarvik::platform::updater

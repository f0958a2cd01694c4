// Versions, the release manifest and minisign signatures.
#include <gtest/gtest.h>

#include "platform/update_fixtures.h"
#include "platform/updater/manifest.h"
#include "platform/updater/minisign.h"
#include "platform/updater/version.h"

namespace tarvik::platform::updater {
namespace {

using tarvik::testing::fixture;
using tarvik::testing::signature_of;
using tarvik::testing::test_key_setting;
using tarvik::testing::to_base64;

// Reduces a comparison to -1, 0 or 1. The value 99 equals no expected result, so a version that
// does not parse fails its case without an empty optional being read. ASSERT cannot be used here
// because the function returns a value.
int order(const char* a, const char* b) {
  const auto x = parse_version(a), y = parse_version(b);
  EXPECT_TRUE(x && y) << a << " " << b;
  if (!x || !y) return 99;
  const auto c = compare(*x, *y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(Version, OrdersAsSemanticVersioning) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // Numbers compare as numbers, so 0.10.0 is above 0.9.9 and beta.2 below beta.11. A pre-release
  // is below its release but above the version before it. Where one pre-release only extends
  // another, the shorter is lower, and a numeric part is below a text one. Text after a plus does
  // not count at all, which makes 0.3.3+build.7 equal to 0.3.3.
  const Case cases[] = {
      {"0.3.4", "0.3.3", 1},
      {"0.3.3", "0.3.3", 0},
      {"0.3.2", "0.3.3", -1},
      {"0.10.0", "0.9.9", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.3.10", "0.3.9", 1},
      {"0.3.4-beta.1", "0.3.3", 1},
      {"0.3.4-beta.1", "0.3.4", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      {"0.3.3+build.7", "0.3.3", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(order(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(Version, RefusesWhatIsNoSemanticVersion) {
  // Besides wrong shapes, the list covers zeros in front of a number, empty parts after a hyphen,
  // plus or dot, and a leading space. The last entry has twenty digits, more than a 64-bit integer
  // can hold, and must be refused, not wrapped round.
  for (const char* bad : {"", "0.3", "0.3.3.1", "v0.3.4", "01.3.4", "0.3.04", "0.3.4-", "0.3.4-01", "0.3.4-a..b",
                          "0.3.4+", "0.3.x", " 0.3.4", "-1.0.0", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_version(bad)) << bad;
}

TEST(Manifest, ReadsVersionDateNotesAndPlatforms) {
  const auto m = read_manifest(R"({"version": "0.3.4", "date": "2026-12-01T12:00:00Z", "notes": "Fixes.",
    "platforms": {"linux-x86_64": {"url": "https://x/r", "signature": "c2ln"}, "linux-aarch64": {"url": "https://x/a", "signature": "c2ln"}}})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version_text, "0.3.4");
  EXPECT_EQ(m->date, "2026-12-01T12:00:00Z");
  EXPECT_EQ(m->notes, "Fixes.");
  // Checked first, because at() would throw if the platform were absent.
  ASSERT_EQ(m->platforms.count("linux-x86_64"), 1u);
  EXPECT_EQ(m->platforms.at("linux-x86_64").url, "https://x/r");

  // A null date and absent notes are both accepted, and so is an empty platforms object; the
  // manifest is still read.
  const auto bare = read_manifest(R"({"version": "0.3.4", "date": null, "platforms": {}})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->notes, "");
}

TEST(Manifest, MalformedDocumentsFailWithTheReason) {
  struct Case {
    const char* body;
    const char* reason;
  };
  // Each body from the fourth on breaks one rule and keeps the others, so the expected reason can
  // come only from that rule. A date may be null but not a number, and platforms may be empty but
  // not absent or a list.
  const Case cases[] = {
      {"", "is not valid JSON"},
      {"{\"version\": ", "is not valid JSON"},
      {"[]", "it is not a JSON object"},
      {R"({"platforms": {}})", "\"version\" is not a text"},
      {R"({"version": 4, "platforms": {}})", "\"version\" is not a text"},
      {R"({"version": "latest", "platforms": {}})", "version \"latest\" is not a semantic version"},
      {R"({"version": "0.3.4", "date": 5, "platforms": {}})", "\"date\" is not a text"},
      {R"({"version": "0.3.4", "notes": [], "platforms": {}})", "\"notes\" is not a text"},
      {R"({"version": "0.3.4"})", "\"platforms\" is not an object"},
      {R"({"version": "0.3.4", "platforms": []})", "\"platforms\" is not an object"},
      {R"({"version": "0.3.4", "platforms": {"linux-x86_64": "https://x"}})", "\"linux-x86_64\" is not an object"},
      {R"({"version": "0.3.4", "platforms": {"linux-x86_64": {"signature": "c2ln"}}})", "has no \"url\" text"},
      {R"({"version": "0.3.4", "platforms": {"linux-x86_64": {"url": "https://x", "signature": 1}}})",
       "has no \"signature\" text"},
  };
  for (const auto& c : cases) {
    const auto m = read_manifest(c.body);
    ASSERT_FALSE(m) << c.body;
    // Only part of the message is compared, so its wording around the reason may change; the fixed
    // beginning is checked separately below.
    EXPECT_NE(m.error().find(c.reason), std::string::npos) << c.body << " -> " << m.error();
    EXPECT_TRUE(m.error().starts_with("The release manifest")) << m.error();
  }
}

// Reads the test key and the release file anew for each test, so a test may alter its copies. A
// key that fails to parse stops SetUp, and the test body is then skipped.
class Signature : public ::testing::Test {
 protected:
  void SetUp() override {
    auto k = parse_public_key(test_key_setting());
    ASSERT_TRUE(k) << k.error();
    key_ = *k;
  }
  PublicKey key_;
  std::string release_ = fixture("release.bin");
};

TEST_F(Signature, KeySettingIsTheBase64OfAMinisignKeyFile) {
  // Base64 turns three bytes into four characters, so 152 characters stand for a key file of 112
  // to 114 bytes.
  EXPECT_EQ(test_key_setting().size(), 152u);
  EXPECT_EQ(key_id_text(key_.key_id), "95DFD3D17A2DB715");
  struct Case {
    std::string setting;
    const char* reason;
  };
  // The cases fail at successive steps: nothing set, a setting that cannot be decoded, decoded
  // content that is not a key file, and a file of the right form whose key line holds just three
  // bytes.
  const Case cases[] = {
      {"", "no key is set"},
      {"not base64 at all!", "not valid base64"},
      {"RWQVty160dPflZy+rgShrbnc9xgzm3GXtUecgItmBwL/POlJf0aHDiMC", "not a minisign public key file"},
      {to_base64("untrusted comment: x\nAAAA\n"), "key line is not a minisign public key"},
  };
  for (const auto& c : cases) {
    const auto k = parse_public_key(c.setting);
    ASSERT_FALSE(k) << c.setting;
    EXPECT_NE(k.error().find(c.reason), std::string::npos) << k.error();
  }
}

TEST_F(Signature, PreHashedAndLegacyFormsVerify) {
  const auto hashed = verify_signature(release_, signature_of("release.bin.minisig"), key_);
  ASSERT_TRUE(hashed) << hashed.error();
  // On success the result is the signature's trusted comment, with its tabs, and not a mere yes.
  EXPECT_EQ(*hashed, "timestamp:1798288000\tfile:release.bin\thashed");
  const auto legacy = verify_signature(release_, signature_of("release.bin.legacy.minisig"), key_);
  ASSERT_TRUE(legacy) << legacy.error();
}

TEST_F(Signature, RefusesWhatDoesNotVerify) {
  std::string tampered = release_;
  // Flips one bit of the eleventh byte and leaves the length as it was.
  tampered[10] ^= 1;
  std::string sig = fixture("release.bin.minisig");
  std::string bad_comment = sig;
  // The signature over the file stays intact, so the refusal can come only from the check of the
  // trusted comment.
  bad_comment.replace(bad_comment.find("hashed"), 6, "HASHED");
  std::string unknown_algorithm = sig;
  // The added 1 steps over the line break. Three base64 characters hold 18 bits, which are the two
  // algorithm letters and the first two bits of the next byte. Those two bits are zero in both
  // texts, so nothing after the letters changes.
  unknown_algorithm.replace(unknown_algorithm.find("\nRUQ") + 1, 3, "RVg");  // "EX" instead of "ED"
  struct Case {
    std::string message;
    std::string signature;
    const char* reason;
  };
  // Both forms are tried against a changed file, the pre-hashed one with a flipped bit and the
  // legacy one with an extra byte. A signature by another key must be reported as such and not as
  // a damaged file. The last case has the four lines of a signature file, but its encoded lines
  // hold only three bytes each.
  const Case cases[] = {
      {tampered, to_base64(sig), "does not match the downloaded file"},
      {release_ + "x", signature_of("release.bin.legacy.minisig"), "does not match the downloaded file"},
      {release_, signature_of("release.bin.other-key.minisig"), "signed with another key"},
      {release_, to_base64(bad_comment), "trusted comment does not match"},
      {release_, to_base64(unknown_algorithm), "unknown algorithm"},
      {release_, "%%%", "not valid base64"},
      {release_, sig, "not valid base64"},  // the signature file itself, not its base64
      {release_, to_base64("garbage\n"), "not a minisign signature"},
      {release_, to_base64("untrusted comment: a\nAAAA\ntrusted comment: b\nAAAA\n"), "not a minisign signature"},
  };
  for (const auto& c : cases) {
    const auto v = verify_signature(c.message, c.signature, key_);
    // Names the expected reason, because the signatures themselves would say little in a failure
    // message.
    ASSERT_FALSE(v) << c.reason;
    EXPECT_NE(v.error().find(c.reason), std::string::npos) << v.error();
  }
}

}  // namespace
}  // namespace tarvik::platform::updater

// The signed test release under tests/fixtures/update and the sample data site's test keys.
#pragma once
#include <sodium.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tarvik::testing {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::string to_base64(const std::string& bytes) {
  if (sodium_init() < 0) return {};
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

inline std::string fixture(const std::string& name) {
  return read_text(std::string(TARVIK_SOURCE_DIR) + "/tests/fixtures/update/" + name);
}

// The build setting's form of a key: the base64 of its minisign public-key file.
inline std::string test_key_setting(const std::string& name = "release-test") {
  return to_base64(read_text(std::string(TARVIK_SOURCE_DIR) + "/scripts/dev_sites/update_keys/" + name + ".pub"));
}

// The manifest's form of a signature: the base64 of the signature file.
inline std::string signature_of(const std::string& minisig_name) { return to_base64(fixture(minisig_name)); }

}  // namespace tarvik::testing

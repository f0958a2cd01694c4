/*
 * Answers a page request from the compressed files in memory: the request path is normalised,
 * looked up by exact match and the file decompressed. Nothing is kept between requests, so each
 * one decompresses again.
 */
#include "platform/assets.h"

#include <brotli/decode.h>

namespace tarvik::platform {

std::string asset_path_of(std::string_view request_path) {
  const auto cut = request_path.find_first_of("?#");
  if (cut != std::string_view::npos) request_path = request_path.substr(0, cut);
  std::string path(request_path);
  // For example, "assets/a.js?v=2" becomes "/assets/a.js", and both "" and "?x" end as
  // "/index.html".
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  if (path == "/") path = "/index.html";
  return path;
}

Result<std::string> brotli_decompress(std::string_view packed, size_t size_hint) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return make_error("out of memory");
  std::string out;
  // The hint only reserves memory; a wrong value does not change the result.
  out.reserve(size_hint);
  const auto* next_in = reinterpret_cast<const uint8_t*>(packed.data());
  size_t avail_in = packed.size();
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  uint8_t buf[64 * 1024];
  while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t* next_out = buf;
    size_t avail_out = sizeof buf;
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // avail_out is what the decoder left unused: with 46608 left of 65536, the 18928 bytes written
    // are appended.
    out.append(reinterpret_cast<const char*>(buf), sizeof buf - avail_out);
  }
  BrotliDecoderDestroyInstance(st);
  // All input was supplied at the start, so a decoder asking for more means a truncated file, an
  // error like corruption.
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return make_error("corrupt compressed data");
  return out;
}

Result<ServedFile> serve_asset(const AppContext& ctx, std::string_view request_path) {
  const std::string path = asset_path_of(request_path);
  const auto it = ctx.assets.find(path);
  if (it == ctx.assets.end()) return make_error("no such file: " + path);
  auto bytes = brotli_decompress(it->second.brotli, it->second.size);
  if (!bytes) return make_error("cannot read " + path + ": " + bytes.error());
  return ServedFile{std::move(*bytes), std::string(it->second.mime)};
}

}  // namespace tarvik::platform

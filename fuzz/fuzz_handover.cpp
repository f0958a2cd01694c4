// Any line a peer of the instance socket may send: decoded or refused, and what decodes survives a round
// trip through the encoder.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/single_instance.h"

using namespace tarvik::platform::linux_impl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto h = decode_handover(line);
  if (!h) return 0;
  const auto again = decode_handover(encode_handover(h->argv, h->cwd));
  if (!again || again->argv != h->argv || again->cwd != h->cwd) std::abort();
  return 0;
}

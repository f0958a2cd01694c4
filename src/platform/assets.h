// The embedded page files as the web view asks for them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/app_context.h"

namespace tarvik::platform {

struct ServedFile {
  std::string bytes;  // decompressed
  std::string mime;
};

// The embedded file's path for a request path: query and fragment dropped, "/" is "/index.html".
std::string asset_path_of(std::string_view request_path);

// Decompresses brotli bytes; `size_hint` is the expected decompressed size (0 when unknown).
Result<std::string> brotli_decompress(std::string_view packed, size_t size_hint);

// Looks the request path up among the embedded files and decompresses the file; an error when there is
// no such file or it cannot be decompressed.
Result<ServedFile> serve_asset(const AppContext& ctx, std::string_view request_path);

}  // namespace tarvik::platform

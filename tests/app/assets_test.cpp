/*
 * Checks how a request path becomes an asset key and how the asset under that key is served. The
 * tests compress known bodies with Brotli, put them in the asset map of an AppContext with a type
 * and a size, and ask for them back through serve_asset, which must return the original bytes and
 * type, or an error for an unknown path or a damaged body.
 */
#include "platform/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

using namespace tarvik::platform;

namespace {
std::string compress(const std::string& raw) {
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 64, '\0');
  size_t size = out.size();
  // size goes in as the capacity of the buffer and comes back as the number of bytes written, so
  // the string is cut to it afterwards.
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const uint8_t*>(raw.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}
}  // namespace

TEST(AssetPath, FromRequestPaths) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-abc.js?v=2", "/assets/index-abc.js"},
      {"/fonts/inter-latin.woff2#x", "/fonts/inter-latin.woff2"},
      {"/?q=1", "/index.html"},
      {"tarvik-icon.webp", "/tarvik-icon.webp"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(asset_path_of(in), out) << in;
}

TEST(ServeAsset, DecompressesWithTheRightType) {
  const std::string big(300000, 'x');  // larger than one decoder output block
  const std::string packed_html = compress("<html>hi</html>");
  const std::string packed_big = compress(big);
  const std::string corrupt = "\x1b\x2a\x00\x00garbage";
  AppContext ctx;
  ctx.assets["/index.html"] = {packed_html, "text/html", 15};
  // The recorded size is 0 for a body of 300000 bytes: the output must be complete whatever this
  // field says.
  ctx.assets["/big.js"] = {packed_big, "text/javascript", 0};
  ctx.assets["/broken.css"] = {corrupt, "text/css", 10};

  auto index = serve_asset(ctx, "/");
  ASSERT_TRUE(index.ok());
  EXPECT_EQ(index->bytes, "<html>hi</html>");
  EXPECT_EQ(index->mime, "text/html");

  auto js = serve_asset(ctx, "/big.js?x");
  ASSERT_TRUE(js.ok());
  EXPECT_EQ(js->bytes, big);
  EXPECT_EQ(js->mime, "text/javascript");

  EXPECT_FALSE(serve_asset(ctx, "/missing.png").ok());
  EXPECT_FALSE(serve_asset(ctx, "/../index.html").ok());
  EXPECT_FALSE(serve_asset(ctx, "/broken.css").ok());
}

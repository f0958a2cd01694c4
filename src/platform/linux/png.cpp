// PNG decoding through gdk-pixbuf.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "platform/linux/linux_app.h"

namespace tarvik::platform {

Result<RgbaImage> decode_png(std::string_view bytes) {
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return make_error("PNG decoding is not available");
  g_autoptr(GError) err = nullptr;
  const bool wrote = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &err);
  const bool closed = gdk_pixbuf_loader_close(loader, wrote ? &err : nullptr);
  GdkPixbuf* pb = wrote && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!pb) return make_error(std::string("cannot decode the image: ") + (err ? err->message : "not a PNG image"));
  g_autoptr(GdkPixbuf) rgba =
      gdk_pixbuf_get_has_alpha(pb) ? GDK_PIXBUF(g_object_ref(pb)) : gdk_pixbuf_add_alpha(pb, FALSE, 0, 0, 0);
  RgbaImage img;
  img.width = gdk_pixbuf_get_width(rgba);
  img.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* px = gdk_pixbuf_read_pixels(rgba);
  img.pixels.resize(static_cast<size_t>(img.width) * img.height * 4);
  for (int y = 0; y < img.height; ++y)
    std::memcpy(img.pixels.data() + static_cast<size_t>(y) * img.width * 4, px + static_cast<size_t>(y) * stride,
                static_cast<size_t>(img.width) * 4);
  return img;
}

namespace linux_impl {

GdkPixbuf* pixbuf_from_rgba(const RgbaImage& img) {
  auto* copy = new std::vector<uint8_t>(img.pixels);
  return gdk_pixbuf_new_from_data(
      copy->data(), GDK_COLORSPACE_RGB, TRUE, 8, img.width, img.height, img.width * 4,
      [](guchar*, gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, copy);
}

}  // namespace linux_impl
}  // namespace tarvik::platform

// The tray icon: a StatusNotifierItem through Ayatana AppIndicator, with a GTK menu. Without a tray host on
// the session bus nothing is shown, which is not an error.
#include <libayatana-appindicator/app-indicator.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "platform/linux/linux_app.h"
#include "platform/linux/single_instance.h"

namespace tarvik::platform::linux_impl {

struct LinuxApp::Tray {
  TraySpec spec;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  std::string icon_dir;
};

namespace {
struct ItemSignal {
  LinuxApp* app;
  LinuxApp::Tray* tray;
  std::string id;
};
}  // namespace

Result<void> LinuxApp::build_tray(TraySpec spec) {
  auto tray = std::make_shared<Tray>();
  tray->spec = std::move(spec);
  static std::atomic<int> counter{0};
  const std::string id = ctx_.identifier + "-tray-" + std::to_string(getpid()) + "-" + std::to_string(counter++);

  tray->menu = gtk_menu_new();
  for (const auto& item : tray->spec.menu) {
    GtkWidget* mi = gtk_menu_item_new_with_label(item.label.c_str());
    gtk_widget_set_sensitive(mi, item.enabled);
    auto* sig = new ItemSignal{this, tray.get(), item.id};
    g_signal_connect_data(mi, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer d) {
                            auto* s = static_cast<ItemSignal*>(d);
                            if (s->tray->spec.on_menu_event) s->tray->spec.on_menu_event(*s->app, s->id);
                          }),
                          sig, [](gpointer d, GClosure*) { delete static_cast<ItemSignal*>(d); },
                          static_cast<GConnectFlags>(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu), mi);
    gtk_widget_show(mi);
  }

  // The indicator takes its image from a file: write it into this user's private runtime folder.
  std::string icon_name;
  if (tray->spec.image_width > 0 && tray->spec.image_height > 0 &&
      tray->spec.image_rgba.size() == static_cast<size_t>(tray->spec.image_width) * tray->spec.image_height * 4) {
    if (auto dir = instance_dir()) {
      tray->icon_dir = *dir + "/" + ctx_.identifier + "-icons";
      mkdir(tray->icon_dir.c_str(), 0700);
      RgbaImage img{tray->spec.image_width, tray->spec.image_height, tray->spec.image_rgba};
      GdkPixbuf* pb = pixbuf_from_rgba(img);
      const std::string name = "tarvik-tray-" + std::to_string(getpid()) + "-" + std::to_string(counter.load());
      const std::string file = tray->icon_dir + "/" + name + ".png";
      if (gdk_pixbuf_save(pb, file.c_str(), "png", nullptr, nullptr)) icon_name = name;
      g_object_unref(pb);
    }
  }

  tray->indicator = app_indicator_new(id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!tray->indicator) return make_error("cannot create the tray icon");
  if (!icon_name.empty()) app_indicator_set_icon_theme_path(tray->indicator, tray->icon_dir.c_str());
  if (!icon_name.empty()) app_indicator_set_icon_full(tray->indicator, icon_name.c_str(), tray->spec.tooltip.c_str());
  // The indicator's title is what tray hosts show as its tooltip.
  app_indicator_set_title(tray->indicator, tray->spec.tooltip.c_str());
  app_indicator_set_menu(tray->indicator, GTK_MENU(tray->menu));
  app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_ACTIVE);
  tray_ = std::move(tray);
  return {};
}

}  // namespace tarvik::platform::linux_impl

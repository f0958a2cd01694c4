#include "platform/linux/tray_menu.h"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include "platform/linux/glib_ptr.h"

namespace tarvik::platform::linux_impl {

namespace {
struct Entry {
  TrayMenu* menu = nullptr;
  std::string id;
};
}  // namespace

struct TrayMenu::Impl {
  GPtr<DbusmenuServer> server;
  GPtr<DbusmenuMenuitem> root;
  std::vector<std::pair<DbusmenuMenuitem*, gulong>> items;
  std::function<void(const std::string&)> on_chosen;
};

std::string dbusmenu_label(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (char c : label) {
    out += c;
    // "Save_as" becomes "Save__as", which a host shows with a single underscore.
    if (c == '_') out += '_';
  }
  return out;
}

TrayMenu::TrayMenu(const std::vector<TrayMenuItem>& items, std::function<void(const std::string&)> on_chosen)
    : impl_(std::make_unique<Impl>()) {
  impl_->on_chosen = std::move(on_chosen);
  impl_->root = adopt(dbusmenu_menuitem_new_with_id(0));
  gint next_id = 1;
  for (const auto& item : items) {
    g_autoptr(GObject) held = G_OBJECT(dbusmenu_menuitem_new_with_id(next_id++));  // the root holds it too
    auto* mi = DBUSMENU_MENUITEM(held);
    dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_LABEL, dbusmenu_label(item.label).c_str());
    dbusmenu_menuitem_property_set_bool(mi, DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled);
    auto* entry = new Entry{this, item.id};
    gulong handler = g_signal_connect_data(
        mi, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(+[](DbusmenuMenuitem*, guint, gpointer d) {
          auto* e = static_cast<Entry*>(d);
          if (e->menu->impl_->on_chosen) e->menu->impl_->on_chosen(e->id);
        }),
        entry, [](gpointer d, GClosure*) { delete static_cast<Entry*>(d); }, static_cast<GConnectFlags>(0));
    dbusmenu_menuitem_child_append(impl_->root.get(), mi);
    impl_->items.emplace_back(mi, handler);
  }
  impl_->server = adopt(dbusmenu_server_new(kTrayMenuPath));
  dbusmenu_server_set_root(impl_->server.get(), impl_->root.get());
}

TrayMenu::~TrayMenu() {
  for (auto& [mi, handler] : impl_->items) g_signal_handler_disconnect(mi, handler);
  // The server lets go of the root first.
  impl_->server.reset();
  impl_->root.reset();
}

}  // namespace tarvik::platform::linux_impl

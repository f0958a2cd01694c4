// The tray icon: a StatusNotifierItem of our own on the session bus, with its menu over dbusmenu. The item
// registers with the StatusNotifierWatcher, now or whenever one appears; without a watcher (no tray host)
// nothing is shown, which is not an error. Hosts call Activate on a left click, which becomes the icon
// event of a released left button.
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/linux/glib_ptr.h"
#include "platform/linux/linux_app.h"
#include "platform/linux/main_thread.h"
#include "platform/linux/tray_menu.h"
#include "platform/linux/tray_pixmap.h"

namespace tarvik::platform::linux_impl {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// GDBus checks incoming calls against this description before they reach the handlers, so a new
// property or method has to be declared here, with the type that property() returns for it.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The result is a floating reference, which whoever receives it takes over.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

// Everything that belongs to one icon on the bus. It must be owned by a shared_ptr, as build_tray
// does, because `later` relies on weak_from_this. The D-Bus callbacks get a raw pointer to it, so
// the destructor withdraws them before the members go.
struct LinuxApp::Tray : std::enable_shared_from_this<LinuxApp::Tray> {
  LinuxApp* app = nullptr;
  TrayOptions options;
  std::string item_id;
  std::string bus_name;
  GPtr<GVariant, g_variant_unref> pixmaps;  // a(iiay)
  std::unique_ptr<TrayMenu> menu;
  GPtr<GDBusConnection> bus;
  GPtr<GDBusNodeInfo, g_dbus_node_info_unref> node;
  // Each is 0 until its registration has succeeded, so a tray that was only partly built can be
  // destroyed as well.
  guint object_id = 0, owner_id = 0, watch_id = 0;
  bool name_owned = false;
  bool watcher_present = false;

  // Runs while `bus` is still alive, as members are destroyed after the body. Without a session
  // bus all three ids are 0 and the null connection is not used.
  ~Tray() {
    if (watch_id) g_bus_unwatch_name(watch_id);
    if (owner_id) g_bus_unown_name(owner_id);
    if (object_id) g_dbus_connection_unregister_object(bus.get(), object_id);
  }

  // Runs a handler from the main loop, after the D-Bus reply has gone out, while this tray still exists.
  template <class F>
  void later(F fn) {
    post_to_main([weak = weak_from_this(), fn = std::move(fn)] {
      // The lock also keeps the tray alive while `fn` runs, so a handler that replaces the tray
      // does not destroy the object it was called on.
      if (auto self = weak.lock()) fn(*self);
    });
  }

  // Each click is reported once, in the released state; there is no separate event for the press.
  void icon_event(MouseButton button) {
    later([button](Tray& t) {
      if (t.options.on_icon_event)
        t.options.on_icon_event(*t.app, TrayIconEvent{TrayIconEventKind::click, button, true});
    });
  }

  // Announces the item to the watcher once both our name and a watcher are on the bus.
  void register_with_watcher() {
    // Called from both bus callbacks because either may come first; the call that finds both flags
    // set does the announcing. A watcher that restarts appears anew, so the item is announced to
    // it again.
    if (!name_owned || !watcher_present) return;
    g_dbus_connection_call(
        bus.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer) {
          g_autoptr(GError) err = nullptr;
          g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &err);
          // The call is asynchronous, and its outcome is used only for this message; a refusal
          // leaves the item on the bus.
          if (!reply) std::fprintf(stderr, "Tarvik Companion: the tray host did not take the icon: %s\n", err->message);
        },
        nullptr);
  }

  GVariant* property(const gchar* name) {
    const std::string_view n = name;
    if (n == "Category") return g_variant_new_string("ApplicationStatus");
    if (n == "Id") return g_variant_new_string(item_id.c_str());
    if (n == "Status") return g_variant_new_string("Active");
    if (n == "WindowId") return g_variant_new_int32(0);
    // GDBus takes over one reference to the value returned. The other branches give a fresh
    // floating one, but this value is kept for later reads, so it needs an extra reference or the
    // stored one would be used up.
    if (n == "IconPixmap") return g_variant_ref(pixmaps.get());
    if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return empty_pixmaps();
    // The `@` places a ready-made array into the tuple, which takes over its floating reference.
    // The tooltip text goes in the title place, and the icon name and the description stay empty.
    if (n == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), options.tooltip.c_str(), "");
    // Tells the host that the item is not just a menu, so a left click should come as Activate.
    if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (n == "Menu") return g_variant_new_object_path(kTrayMenuPath);
    // Title (left unset), IconThemePath, IconName, OverlayIconName, AttentionIconName, AttentionMovieName.
    return g_variant_new_string("");
  }

  void method(const gchar* name, GDBusMethodInvocation* invocation) {
    const std::string_view m = name;
    // Answers before acting, so the host does not wait for a handler. None of the declared methods
    // returns values, hence null. The invocation is used up by this and must not be touched again.
    // Scroll gets its answer and nothing more.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // The host shows the exported menu on a right click; ContextMenu is only a report of that click.
    if (m == "Activate") icon_event(MouseButton::left);
    else if (m == "SecondaryActivate") icon_event(MouseButton::middle);
    else if (m == "ContextMenu") icon_event(MouseButton::right);
  }
};

Result<void> LinuxApp::build_tray(TrayOptions options) {
  // A new tray replaces the old one, whose bus objects must be gone first.
  tray_.reset();
  auto tray = std::make_shared<Tray>();
  tray->app = this;
  tray->options = std::move(options);
  tray->item_id = ctx_.identifier;
  static std::atomic<int> counter{1};
  // The process id and a running number keep the name unique on the bus, also across replaced
  // trays: process 4321 uses "org.kde.StatusNotifierItem-4321-1", then one ending in "-2".
  tray->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(counter++);

  // An image that does not fit its size is left out, as is a missing one.
  auto pixmap = argb32_from_rgba(tray->options.image_width, tray->options.image_height, tray->options.image_rgba);
  GVariantBuilder pixmaps;
  // Starts as an empty array of images, which is also what hosts read when there is no usable
  // picture.
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  if (pixmap)
    g_variant_builder_add(&pixmaps, "(ii@ay)", tray->options.image_width, tray->options.image_height,
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap->data(), pixmap->size(), 1));
  // Sinking the floating result makes it an owned reference, which the adopting pointer later
  // releases.
  tray->pixmaps = adopt<g_variant_unref>(g_variant_ref_sink(g_variant_builder_end(&pixmaps)));

  g_autoptr(GError) err = nullptr;
  // `err` is reused by the calls below. GLib requires it to be null on entry, which holds because
  // each failure returns.
  tray->bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err));
  if (!tray->bus) {
    // No session bus, so no tray host either: the program runs without an icon.
    std::fprintf(stderr, "Tarvik Companion: no session bus, the tray icon is not shown: %s\n", err->message);
    // The tray is kept although nothing was registered, so the rest of the program finds one
    // either way.
    tray_ = std::move(tray);
    return {};
  }

  // The raw pointer is enough because the tray owns the menu that holds this callback. `later`
  // then goes by a weak reference, since the tray may be gone when the event is handled.
  tray->menu = std::make_unique<TrayMenu>(tray->options.menu, [raw = tray.get()](const std::string& id) {
    raw->later([id](Tray& t) {
      if (t.options.on_menu_event) t.options.on_menu_event(*t.app, id);
    });
  });

  tray->node = adopt<g_dbus_node_info_unref>(g_dbus_node_info_new_for_xml(kItemXml, &err));
  if (!tray->node) return make_error(std::string("cannot create the tray icon: ") + err->message);
  static const GDBusInterfaceVTable vtable = {
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
          GDBusMethodInvocation* invocation, gpointer self) { static_cast<Tray*>(self)->method(method, invocation); },
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
          gpointer self) -> GVariant* { return static_cast<Tray*>(self)->property(name); },
      nullptr,
      {}};
  // The object is exported before the name is requested, so a host that learns the name finds the
  // item already there.
  tray->object_id = g_dbus_connection_register_object(
      tray->bus.get(), kItemPath, g_dbus_node_info_lookup_interface(tray->node.get(), kItemInterface), &vtable,
      tray.get(), nullptr, &err);
  // Returning here destroys the local `tray`, and its destructor undoes what was registered so
  // far.
  if (!tray->object_id) return make_error(std::string("cannot create the tray icon: ") + err->message);

  tray->owner_id = g_bus_own_name_on_connection(
      tray->bus.get(), tray->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer self) {
        auto* t = static_cast<Tray*>(self);
        t->name_owned = true;
        t->register_with_watcher();
      },
      +[](GDBusConnection*, const gchar* name, gpointer self) {
        auto* t = static_cast<Tray*>(self);
        // GDBus calls this both when the name can't be had and when it is lost later. The flag
        // tells them apart, so only a name that was not held is reported.
        if (!t->name_owned) std::fprintf(stderr, "Tarvik Companion: cannot own %s, no tray icon\n", name);
        t->name_owned = false;
      },
      tray.get(), nullptr);
  // Reports a watcher that is already running as well as one that appears later, so no separate
  // check is needed at the start.
  tray->watch_id = g_bus_watch_name_on_connection(
      tray->bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        auto* t = static_cast<Tray*>(self);
        t->watcher_present = true;
        t->register_with_watcher();
      },
      +[](GDBusConnection*, const gchar*, gpointer self) { static_cast<Tray*>(self)->watcher_present = false; },
      tray.get(), nullptr);
  // Stored only once every step has succeeded; after an error `tray_` stays empty, as the old tray
  // was already removed.
  tray_ = std::move(tray);
  return {};
}

}  // namespace tarvik::platform::linux_impl

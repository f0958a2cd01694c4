// The shell's builder on Linux: services in registration order, then GTK, the windows, the setup hook and
// the main loop.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/linux/linux_app.h"
#include "platform/linux/main_thread.h"

namespace tarvik::platform {

enum class Service { single_instance, clipboard, opener, process, updater, deep_link, global_shortcut };

struct Builder::Impl {
  Hooks hooks;
  std::vector<Service> services;
};

Builder::Builder() : impl_(std::make_unique<Impl>()) {}
Builder::~Builder() = default;

Builder& Builder::single_instance(decltype(Hooks::on_second_instance) cb) {
  impl_->hooks.on_second_instance = std::move(cb);
  impl_->services.push_back(Service::single_instance);
  return *this;
}
Builder& Builder::clipboard() {
  impl_->services.push_back(Service::clipboard);
  return *this;
}
Builder& Builder::opener() {
  impl_->services.push_back(Service::opener);
  return *this;
}
Builder& Builder::process() {
  impl_->services.push_back(Service::process);
  return *this;
}
Builder& Builder::updater() {
  impl_->services.push_back(Service::updater);
  return *this;
}
Builder& Builder::deep_link() {
  impl_->services.push_back(Service::deep_link);
  return *this;
}
Builder& Builder::global_shortcut(decltype(Hooks::on_global_shortcut) handler) {
  impl_->hooks.on_global_shortcut = std::move(handler);
  impl_->services.push_back(Service::global_shortcut);
  return *this;
}
Builder& Builder::setup(decltype(Hooks::setup) hook) {
  impl_->hooks.setup = std::move(hook);
  return *this;
}
Builder& Builder::invoke_handler(decltype(Hooks::invoke_handler) handler) {
  impl_->hooks.invoke_handler = std::move(handler);
  return *this;
}

namespace {

// The overlay is an X11 window on every desktop: in a Wayland session it runs on Xwayland, beside the
// game (an X11 client under Wine and Proton), where it can be stacked above the game and where the
// game's keystrokes and clipboard are. GDK_BACKEND naming another backend is set aside for GTK's start
// only: the programs this one opens keep it.
bool open_x11_display(int& argc, char**& argv) {
  gdk_set_allowed_backends("x11");
  const char* asked = g_getenv("GDK_BACKEND");
  const std::optional<std::string> saved = asked ? std::optional<std::string>(asked) : std::nullopt;
  if (saved) g_unsetenv("GDK_BACKEND");
  const bool opened = gtk_init_check(&argc, &argv);
  if (saved) g_setenv("GDK_BACKEND", saved->c_str(), TRUE);
  return opened;
}

std::string no_display_message() {
  const char* display = g_getenv("DISPLAY");
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  if (!display || !*display) {
    if (wayland && *wayland)
      return "no X11 display: Tarvik Companion runs on X11, and this Wayland session has no Xwayland (DISPLAY "
             "is not set)";
    return "no X11 display: Tarvik Companion runs on X11 (or Xwayland in a Wayland session), and DISPLAY is "
           "not set";
  }
  return std::string("cannot open the X11 display ") + display;
}

struct Startup {
  linux_impl::LinuxApp* app;
  bool clipboard = false, shortcuts = false;
  std::optional<Error> failure;
};
}  // namespace

Error Builder::build_and_run(const AppContext& ctx, int argc, char** argv) {
  using namespace linux_impl;
  std::vector<std::string> args(argv, argv + argc);
  linux_impl::mark_main_thread();
  // Lives for the life of the process: the loop ends the process itself.
  auto* app = new LinuxApp(ctx, impl_->hooks, args);

#ifdef TARVIK_TEST_HOOKS
  for (const auto& a : args)
    if (a.starts_with("--test-eval-socket=")) app->set_test_eval_socket(a.substr(sizeof("--test-eval-socket=") - 1));
#endif

  bool has = false, updates = false;
  for (Service s : impl_->services) {
    has |= s == Service::single_instance;
    updates |= s == Service::updater;
  }
  if (updates) app->enable_updater();
  if (has) {
    // Ahead of everything else: a second start hands over and ends before it touches the display.
    auto dir = instance_dir();
    if (!dir) return make_error(dir.error());
    g_autofree char* cwd = g_get_current_dir();
    const std::string cwd_text = cwd ? cwd : "";
    auto acquired = SingleInstance::acquire(*dir, ctx.identifier, args, cwd_text,
                                            [app](std::vector<std::string> av, std::string wd) {
                                              if (app->hooks().on_second_instance)
                                                app->hooks().on_second_instance(*app, av, wd);
                                            });
    if (!acquired) return make_error("single instance: " + acquired.error());
    if (acquired->outcome == SingleInstance::Outcome::handed_over) {
      std::fflush(stdout);
      std::exit(0);
    }
    app->set_instance(std::move(acquired->service));
  }

  if (!open_x11_display(argc, argv)) return make_error(no_display_message());
  // The page is dark; what GTK draws for it (a drop-down's list, the tray menu) follows it rather than
  // the light default theme.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  Startup startup{app};
  for (Service s : impl_->services) {
    startup.clipboard |= s == Service::clipboard;
    startup.shortcuts |= s == Service::global_shortcut;
  }

  // Once the loop runs: the windows first, so that their web views start loading the page at once; then
  // the clipboard and shortcut services (before any page call or the setup hook can use them), the test
  // hook and the setup hook.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer d) -> gboolean {
        auto* st = static_cast<Startup*>(d);
        auto fail = [st](std::string m) {
          st->failure = make_error(std::move(m));
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        };
        if (auto r = st->app->create_windows(); !r) return fail(r.error());
        if (auto r = st->app->start_services(st->clipboard, st->shortcuts); !r) return fail(r.error());
        if (auto r = st->app->start_test_hook(); !r) return fail(r.error());
        if (st->app->hooks().setup)
          if (auto r = st->app->hooks().setup(*st->app); !r) return fail(r.error());
        return G_SOURCE_REMOVE;
      },
      &startup, nullptr);
  gtk_main();
  if (startup.failure) return *startup.failure;
  return make_error("the event loop ended");
}

}  // namespace tarvik::platform

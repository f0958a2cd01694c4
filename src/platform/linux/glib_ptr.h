// Owning handles for GLib and GObject references held beyond one scope (members, values handed to the
// main loop); locals use g_autoptr / g_autofree.
#pragma once
#include <glib-object.h>

#include <memory>

namespace tarvik::platform::linux_impl {

// Calls `Unref` on the pointer when the handle lets go of it.
template <auto Unref>
struct GUnref {
  template <class T>
  void operator()(T* p) const {
    if (p) Unref(p);
  }
};

template <class T, auto Unref = g_object_unref>
using GPtr = std::unique_ptr<T, GUnref<Unref>>;

// Takes over a reference the caller owns (a new object, a g_object_ref result).
template <auto Unref = g_object_unref, class T>
GPtr<T, Unref> adopt(T* p) {
  return GPtr<T, Unref>(p);
}

}  // namespace tarvik::platform::linux_impl

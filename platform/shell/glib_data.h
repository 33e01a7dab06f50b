#pragma once

#include <glib-object.h>

#include <utility>

namespace yarelo::shell {

// A value handed to GLib as the data of a callback: `give` moves it to the heap, `of` finds it
// again from the callback's pointer, and GLib deletes it through `destroy` (a GDestroyNotify) or
// `destroy_closure` (a GClosureNotify) when it lets go of the callback.
template <typename T>
struct GlibData {
  static T* give(T value) { return new T(std::move(value)); }
  static T& of(gpointer data) { return *static_cast<T*>(data); }
  static void destroy(gpointer data) { delete static_cast<T*>(data); }
  static void destroy_closure(gpointer data, GClosure*) { destroy(data); }
};

}  // namespace yarelo::shell

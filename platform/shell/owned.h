#pragma once

#include <gio/gio.h>

#include <utility>

namespace yarelo::shell {

// How one kind of GLib-owned pointer is taken and given back: `ref` (where it has one) and
// `unref`. Each kind that Owned holds has a rule of its own, given next to its library's
// declarations (here GLib's and GIO's, GTK's in owned_gtk.h, WebKit's in owned_webkit.h); Owned of a
// kind without one does not compile.
template <typename T>
struct Ownership;

// The rule of a GObject type.
template <typename T>
struct GObjectOwnership {
  static T* ref(T* p) { return static_cast<T*>(g_object_ref(p)); }
  static void unref(T* p) { g_object_unref(p); }
};

// Plain GLib allocations have no `ref`.
template <>
struct Ownership<char> {
  static void unref(char* p) { g_free(p); }
};
template <>
struct Ownership<GError> {
  static void unref(GError* p) { g_error_free(p); }
};
template <>
struct Ownership<GBytes> {
  static GBytes* ref(GBytes* p) { return g_bytes_ref(p); }
  static void unref(GBytes* p) { g_bytes_unref(p); }
};
template <>
struct Ownership<GFile> : GObjectOwnership<GFile> {};
template <>
struct Ownership<GInputStream> : GObjectOwnership<GInputStream> {};
template <>
struct Ownership<GListModel> : GObjectOwnership<GListModel> {};

// Owns one reference or allocation and gives it back once. `adopt` takes over one that the caller
// already holds (a "transfer full" return); `share` takes a new reference on someone else's.
template <typename T>
class Owned {
 public:
  Owned() = default;
  static Owned adopt(T* p) { return Owned(p); }
  static Owned share(T* p) { return Owned(p ? Ownership<T>::ref(p) : nullptr); }
  ~Owned() { reset(); }
  Owned(Owned&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters such as GError**.
  T** out() {
    reset();
    return &p_;
  }
  T* release() { return std::exchange(p_, nullptr); }
  void reset() {
    if (p_) Ownership<T>::unref(std::exchange(p_, nullptr));
  }

 private:
  explicit Owned(T* p) : p_(p) {}
  T* p_ = nullptr;
};

}  // namespace yarelo::shell

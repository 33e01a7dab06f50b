/*
 * Maps these three GTK types to GObjectOwnership, so that Owned counts their references as
 * GObjects.
 */
#pragma once

#include <gtk/gtk.h>

#include "shell/owned.h"

namespace yarelo::shell {

template <>
struct Ownership<GtkApplication> : GObjectOwnership<GtkApplication> {};
template <>
struct Ownership<GtkFileChooserNative> : GObjectOwnership<GtkFileChooserNative> {};
template <>
struct Ownership<GtkFileFilter> : GObjectOwnership<GtkFileFilter> {};

}  // namespace yarelo::shell

/*
 * Specializes Ownership for the WebKit and JavaScriptCore types that the shell holds in Owned.
 * GObject types reuse GObjectOwnership. The two boxed types, which are not GObjects, get a ref and
 * an unref that call their own WebKit functions.
 */
#pragma once

#include <webkit/webkit.h>

#include "shell/owned.h"

namespace yarelo::shell {

template <>
struct Ownership<JSCContext> : GObjectOwnership<JSCContext> {};
template <>
struct Ownership<JSCValue> : GObjectOwnership<JSCValue> {};
template <>
struct Ownership<WebKitNetworkSession> : GObjectOwnership<WebKitNetworkSession> {};
template <>
struct Ownership<WebKitSettings> : GObjectOwnership<WebKitSettings> {};
template <>
struct Ownership<WebKitURISchemeRequest> : GObjectOwnership<WebKitURISchemeRequest> {};
template <>
struct Ownership<WebKitURISchemeResponse> : GObjectOwnership<WebKitURISchemeResponse> {};
template <>
struct Ownership<WebKitUserContentManager> : GObjectOwnership<WebKitUserContentManager> {};
template <>
struct Ownership<WebKitWebContext> : GObjectOwnership<WebKitWebContext> {};
template <>
struct Ownership<WebKitWebView> : GObjectOwnership<WebKitWebView> {};
template <>
struct Ownership<WebKitWebsitePolicies> : GObjectOwnership<WebKitWebsitePolicies> {};
// Boxed types that count their own references.
template <>
struct Ownership<WebKitScriptMessageReply> {
  // ref returns what webkit_script_message_reply_ref hands back, so Owned can keep the reply as
  // its own reference; unref drops one reference.
  static WebKitScriptMessageReply* ref(WebKitScriptMessageReply* p) {
    return webkit_script_message_reply_ref(p);
  }
  static void unref(WebKitScriptMessageReply* p) { webkit_script_message_reply_unref(p); }
};
template <>
struct Ownership<WebKitUserScript> {
  // add_page_scripts adopts each new script through this and drops its reference after passing the
  // script to the content manager.
  static WebKitUserScript* ref(WebKitUserScript* p) { return webkit_user_script_ref(p); }
  static void unref(WebKitUserScript* p) { webkit_user_script_unref(p); }
};

}  // namespace yarelo::shell

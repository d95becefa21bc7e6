#pragma once

// Owners of the GLib, GTK and WebKitGTK objects the backend holds.

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

namespace ambrook::gtk {

// Owns one reference of a GObject; move-only.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a "transfer full" result).
  explicit GObjectPtr(T* object) : object_(object) {}
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  T* get() const { return object_; }
  T* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

  void reset(T* object = nullptr) {
    if (object_) g_object_unref(object_);
    object_ = object;
  }

 private:
  T* object_ = nullptr;
};

// Releases a value of a boxed or plain GLib type with its own free function.
template <auto Free>
struct GlibFree {
  template <class T>
  void operator()(T* value) const noexcept {
    Free(value);
  }
};

using BytesPtr = std::unique_ptr<GBytes, GlibFree<&g_bytes_unref>>;
using ErrorPtr = std::unique_ptr<GError, GlibFree<&g_error_free>>;
using CharsPtr = std::unique_ptr<char, GlibFree<&g_free>>;
using UserScriptPtr = std::unique_ptr<WebKitUserScript, GlibFree<&webkit_user_script_unref>>;
using ScriptReplyPtr =
    std::unique_ptr<WebKitScriptMessageReply, GlibFree<&webkit_script_message_reply_unref>>;

}  // namespace ambrook::gtk

#pragma once

// Move-only owners of the Win32 objects that the window backend holds.

#include <windows.h>

#include <utility>

namespace ambrook::win32 {

// Owns a handle of type T that Release frees; the null handle means none.
template <class T, auto Release>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T handle) : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, T{})) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, T{}));
    return *this;
  }
  ~Owned() { reset(); }

  T get() const { return handle_; }
  explicit operator bool() const { return handle_ != T{}; }
  // Gives the handle up without freeing it.
  T release() { return std::exchange(handle_, T{}); }
  void reset(T handle = T{}) {
    if (handle_ != T{}) Release(handle_);
    handle_ = handle;
  }

 private:
  T handle_{};
};

using OwnedWindow = Owned<HWND, &DestroyWindow>;
using OwnedIcon = Owned<HICON, &DestroyIcon>;
using OwnedKey = Owned<HKEY, &RegCloseKey>;

}  // namespace ambrook::win32

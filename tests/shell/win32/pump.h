#pragma once

#include <windows.h>

#include <functional>

namespace ambrook::win32 {

// Runs the calling thread's messages until `done` holds, for 20 s at most;
// gives whether it holds.
inline bool pump_until(const std::function<bool()>& done) {
  ULONGLONG give_up = GetTickCount64() + 20000;
  while (!done()) {
    if (GetTickCount64() > give_up) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

}  // namespace ambrook::win32

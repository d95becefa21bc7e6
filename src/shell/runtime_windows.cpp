/*
 * Starts, names and joins threads on Windows through the C runtime's _beginthreadex, and ends the
 * process with ExitProcess. The State is shared with the new thread through a heap-held shared_ptr
 * that thread_main takes over, so it outlives whichever side ends first. join waits on the
 * thread's handle, closes it and then reads the failed flag. Threads are named through
 * SetThreadDescription, which is looked up at run time.
 */
#include <process.h>
#include <windows.h>

#include "shell/runtime.h"
#include "shell/runtime_thread.h"
#include "sys/platform.h"

namespace ambrook {

struct JoinableThread::State {
  ThreadStart start;
  // Set only once _beginthreadex succeeds, and reset after join closes it; detach closes it only
  // while it is set.
  HANDLE thread = nullptr;
};

namespace {

unsigned __stdcall thread_main(void* argument) {
  std::unique_ptr<std::shared_ptr<JoinableThread::State>> owner(
      static_cast<std::shared_ptr<JoinableThread::State>*>(argument));
  // When this returns, the thread's reference to the State is dropped.
  run_thread_start((*owner)->start);
  return 0;
}

// SetThreadDescription exists from Windows 10 1607 on; older systems keep the thread unnamed.
void name_thread(HANDLE thread, const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set_description = kernel ? reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
                                      GetProcAddress(kernel, "SetThreadDescription")))
                                : nullptr;
  if (!set_description) return;
  // With a null buffer, the first call only measures the name in UTF-16 units: the name "io" gives
  // 2, for example. An empty name or a failed conversion gives 0, which leaves an empty
  // description. The second call then fills a string of that length.
  int length =
      MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
  set_description(thread, wide.c_str());
}

}  // namespace

void exit_process(int status) { ExitProcess(static_cast<UINT>(status)); }

void JoinableThread::detach() noexcept {
  // Closing the handle gives up only this process's hold on the thread; the thread itself runs on.
  if (state_ && state_->thread) CloseHandle(state_->thread);
  state_.reset();
}

std::expected<JoinableThread, std::string> start_thread(std::string name, std::size_t stack_size,
                                                        std::move_only_function<void()> body) {
  auto state = std::make_shared<JoinableThread::State>();
  state->start = {std::move(name), std::move(body)};
  // _beginthreadex takes the stack size as unsigned, so a larger size fails here instead of being
  // cut short. The State and the body are dropped with the error.
  if (stack_size > UINT_MAX) return std::unexpected(sys::error_text(ERROR_INVALID_PARAMETER));

  // Made before the call, since the new thread may run at once. When no thread starts, nothing
  // takes this pointer over, so it is deleted below.
  auto* thread_owner = new std::shared_ptr<JoinableThread::State>(state);
  // The stack size is the reservation, as the executable's own default is.
  uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_main,
                                    thread_owner, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) {
    DWORD error = GetLastError();
    delete thread_owner;
    return std::unexpected(sys::error_text(static_cast<int>(error)));
  }
  state->thread = reinterpret_cast<HANDLE>(thread);
  name_thread(state->thread, state->start.name);
  return JoinableThread(std::move(state));
}

std::expected<void, ThreadFailed> join(JoinableThread thread) {
  // Moving the state out leaves the parameter nothing to close when it is destroyed.
  std::shared_ptr<JoinableThread::State> state = std::move(thread.state_);
  // Waits without a time limit, so failed is read only after the thread has ended.
  WaitForSingleObject(state->thread, INFINITE);
  CloseHandle(state->thread);
  state->thread = nullptr;
  if (state->start.failed) return std::unexpected(ThreadFailed{});
  return {};
}

}  // namespace ambrook

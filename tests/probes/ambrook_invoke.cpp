// ambrook-invoke [--window LABEL] [--origin URL] COMMAND [JSON | --bytes]
// Makes one page call as the shell does: through the access rules of the
// program's context, to the URL opener or to the real command handler. Prints
// one line: {"ok": VALUE} or {"err": VALUE}. By default the call comes from the
// window "main" and the program's own page; --origin makes it a page loaded
// from URL.
// ambrook-invoke --folders
// Prints the folders the commands install into, one a line: the OFX plug-in
// folder, then the DCTL folder, so that scripts take them from the program.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
// shellapi.h needs the declarations of windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

#include "app/app_context.h"
#include "dctl/install_folder.h"
#include "dispatch/dispatch_command.h"
#include "shell/call_router.h"
#include "shell/opener/url_opener.h"
#include "sys/platform.h"
#ifdef _WIN32
#include "sys/windows_text.h"
#endif
#include "shell/page_bridge.h"

namespace {

// Waits for the one answer of a call, from whichever thread gives it.
class AnswerSlot {
 public:
  void put(ambrook::ReplyOutcome outcome) {
    {
      std::lock_guard lock(mutex_);
      outcome_ = std::move(outcome);
    }
    ready_.notify_all();
  }
  ambrook::ReplyOutcome take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return outcome_.has_value(); });
    return std::move(*outcome_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<ambrook::ReplyOutcome> outcome_;
};

int usage() {
  std::fputs(
      "usage: ambrook-invoke [--window LABEL] [--origin URL] COMMAND [JSON | --bytes]\n"
      "       ambrook-invoke --folders\n",
      stderr);
  return 2;
}

int print_folders() {
  for (const auto& folder : {ambrook::sys::OFX_PLUGIN_FOLDER, ambrook::dctl_install_folder()}) {
    auto text = ambrook::sys::path_to_utf8(folder);
    if (!text) {
      std::fprintf(stderr, "ambrook-invoke: %s\n", text.error().c_str());
      return 1;
    }
    std::puts(text->c_str());
  }
  return 0;
}

// The command line as UTF-8 texts. On Windows the narrow argv is in the ANSI code page, which
// cannot hold every character of a JSON argument, so the wide command line is read there.
std::vector<std::string> program_arguments([[maybe_unused]] int argc,
                                           [[maybe_unused]] char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i)
    arguments.push_back(ambrook::sys::to_utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
#else
  return std::vector<std::string>(argv, argv + argc);
#endif
}

}  // namespace

int main(int argc_given, char** argv_given) {
  const std::vector<std::string> arguments = program_arguments(argc_given, argv_given);
  const int argc = static_cast<int>(arguments.size());
  const auto argv = [&arguments](int i) -> const std::string& {
    return arguments[static_cast<std::size_t>(i)];
  };
  if (argc >= 2 && argv(1) == "--folders") return argc == 2 ? print_folders() : usage();
  ambrook::CallOrigin origin;
  origin.window_label = origin.webview_label = "main";
  int next = 1;
  for (; next + 1 < argc; next += 2) {
    std::string_view option = argv(next);
    if (option == "--window") {
      origin.window_label = origin.webview_label = argv(next + 1);
    } else if (option == "--origin") {
      origin.local = false;
      origin.url = argv(next + 1);
    } else {
      break;
    }
  }
  int rest = argc - next;
  if (rest < 1 || rest > 2) return usage();
  ambrook::CommandCall call;
  call.command = argv(next);
  std::string_view argument = rest == 2 ? std::string_view(argv(next + 1)) : "{}";
  if (argument == "--bytes") {
    call.payload = ambrook::RawBytes{{0x00, 0x01, 0x02}};
  } else {
    auto json = nlohmann::json::parse(argument, nullptr, false);
    if (json.is_discarded()) {
      std::fputs("ambrook-invoke: the arguments are not JSON\n", stderr);
      return 2;
    }
    call.payload = std::move(json);
  }

  AnswerSlot slot;
  call.reply = ambrook::CommandReply(
      [&slot](ambrook::ReplyOutcome outcome) { slot.put(std::move(outcome)); });
  ambrook::AppContext context = ambrook::build_app_context();
  ambrook::PluginTable plugins;
  plugins.push_back(ambrook::make_url_opener());
  ambrook::route_page_call(std::move(call), origin, *context.access_rules, plugins,
                           ambrook::dispatch_command);
  // The line that the page's promise would be settled with.
  std::puts(ambrook::reply_envelope(slot.take()).c_str());
  return 0;
}

/*
 * Implements the "opener" plugin. handle dispatches "open_url" and "reveal_item_in_dir" and turns
 * any error or exception into a rejection, answering null on success, so every call is answered
 * before it returns. open_url gathers the scopes of the call's matching permission entries plus
 * the component's global scope, checks them with url_allowed, and hands the URL to the injected
 * launcher. reveal_item_in_dir turns an absolute path into the file URL of the folder holding it
 * through file_url_of, and passes that to the same launcher.
 */
#include "shell/opener/url_opener.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "shell/access/access_authority.h"
#include "shell/call_arguments.h"
#include "shell/opener/url_rules.h"
#include "sys/platform.h"
#include "text/percent_coding.h"

namespace ambrook {
namespace {

using Result = std::expected<void, std::string>;

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(OpenWithDefaultProgram open) : open_(std::move(open)) {}

  std::string_view name() const override { return "opener"; }

  void handle(std::string_view command, CommandCall call, const AccessAuthority& rules) override {
    Result result;
    try {
      if (command == "open_url") {
        result = open_url(call, rules);
      } else if (command == "reveal_item_in_dir") {
        result = reveal_item_in_dir(call);
      } else {
        result = std::unexpected(fmt::format("Command {} not found", command));
      }
    } catch (const std::exception& error) {
      result = std::unexpected(fmt::format("Failed to run {}: {}", command, error.what()));
    } catch (...) {
      result = std::unexpected(fmt::format("Failed to run {}", command));
    }
    if (result) {
      // "null" is the JSON text of the resolved value, so the page's promise resolves with null.
      call.reply.answer("null");
    } else {
      call.reply.answer(std::unexpected(nlohmann::json(std::move(result.error()))));
    }
  }

 private:
  Result open_url(const CommandCall& call, const AccessAuthority& rules) {
    auto url = take_string_arg(call.payload, "open_url", "url");
    if (!url) return std::unexpected(std::move(url.error()));
    auto program = take_optional_string_arg(call.payload, "open_url", "with");
    if (!program) return std::unexpected(std::move(program.error()));

    std::vector<ComponentScope> scopes;
    // Entries without a scope key add nothing. If none add a scope and there is no global scope,
    // url_allowed finds no allow rule and refuses.
    for (const AllowedCommandEntry& entry : call.permission_entries) {
      if (!entry.scope_key) continue;
      if (auto scope = rules.command_scope(*entry.scope_key)) scopes.push_back(std::move(*scope));
    }
    if (auto scope = rules.global_scope(name())) scopes.push_back(std::move(*scope));
    if (!url_allowed(scopes, *url, *program)) {
      return std::unexpected(url_refusal_text(*url, *program));
    }
    // Only the desktop's default program is started; a rule may admit a named
    // one, but the opener never starts a program that the page names.
    if (*program) {
      return std::unexpected(
          fmt::format("Failed to open {} with {}: only the default program "
                      "can open a url",
                      *url, **program));
    }
    return open_(*url);
  }

  Result reveal_item_in_dir(const CommandCall& call) {
    auto path = take_string_arg(call.payload, "reveal_item_in_dir", "path");
    if (!path) return std::unexpected(std::move(path.error()));
    std::filesystem::path item = sys::path_from_utf8(*path).lexically_normal();
    if (!item.is_absolute()) {
      return std::unexpected(fmt::format("Failed to reveal {}: the path is not absolute", *path));
    }
    if (!sys::path_exists(item)) {
      return std::unexpected(fmt::format("Failed to reveal {}: no such file or folder", *path));
    }
    if (!item.has_filename()) item = item.parent_path();  // "/a/b/" names the folder b
    auto folder = sys::path_to_utf8(item.parent_path());
    if (!folder)
      return std::unexpected(fmt::format("Failed to reveal {}: {}", *path, folder.error()));
    return open_(file_url_of(*folder));
  }

  OpenWithDefaultProgram open_;
};

// Only ASCII letters, digits and the listed marks pass. Each byte of a multibyte UTF-8 character
// is encoded separately.
bool keeps_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~/:").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string file_url_of(std::string_view absolute_utf8_path) {
  std::string path(absolute_utf8_path);
  if (sys::path_separator() == '\\') std::ranges::replace(path, '\\', '/');
  if (!path.starts_with('/')) path.insert(path.begin(), '/');  // "C:/x" -> "/C:/x"
  std::string url = "file://";
  for (unsigned char c : path) {
    if (keeps_byte(c)) {
      url += static_cast<char>(c);
    } else {
      text::append_percent_byte(url, c);
    }
  }
  return url;
}

std::unique_ptr<Plugin> make_url_opener(OpenWithDefaultProgram open) {
  return std::make_unique<OpenerPlugin>(std::move(open));
}

std::unique_ptr<Plugin> make_url_opener() {
  return make_url_opener([](std::string_view url) { return sys::open_with_default_program(url); });
}

}  // namespace ambrook

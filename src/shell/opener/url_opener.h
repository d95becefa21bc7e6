#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/plugin.h"

namespace ambrook {

// Hands a URL to the desktop, which opens it with its default program for it.
// Returns the desktop's error text on failure. Called on the main thread.
using OpenWithDefaultProgram = std::function<std::expected<void, std::string>(std::string_view)>;

// The URL opener, component "opener":
// - "open_url" {"url": string, "with": optional string} opens the URL when the
//   opener's URL rules (the scopes of the matching entries and its global
//   scope) admit it, resolving null; refused with "Not allowed to open url {}{}".
// - "reveal_item_in_dir" {"path": string} opens the folder that holds the
//   item, given by its absolute path, resolving null.
// Every call is answered before handle() returns. `open` is the desktop's
// opener in the program and a recording fake in tests.
std::unique_ptr<Plugin> make_url_opener(OpenWithDefaultProgram open);

// The opener with the platform's default-program launch.
std::unique_ptr<Plugin> make_url_opener();

// The file URL of an absolute path: "file://" and the path with "/" separators,
// each byte other than letters, digits, "-._~/:" percent-encoded.
std::string file_url_of(std::string_view absolute_utf8_path);

}  // namespace ambrook

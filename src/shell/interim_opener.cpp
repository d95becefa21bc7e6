// Stands in for the URL opener's native side until it is part of the build.
#include <fmt/format.h>

#include "shell/plugin.h"

namespace ambrook {
namespace {

class PendingOpener final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  void handle(std::string_view command, CommandCall call, const AccessAuthority&) override {
    call.reply.answer(std::unexpected(
        nlohmann::json(fmt::format("The URL opener's {} is not available yet", command))));
  }
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<PendingOpener>(); }

}  // namespace ambrook

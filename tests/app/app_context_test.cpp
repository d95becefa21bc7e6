/*
 * Checks the values build_app_context gives: the settings, the identity derived from them, the
 * single window and the built-in window icon, and the rules parse_semantic_version keeps.
 */
#include "app/app_context.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ambrook {
namespace {

TEST(AppContext, HoldsTheProgramsIdentityAndSettings) {
  AppContext context = build_app_context();
  EXPECT_EQ(context.settings.product_name, "Ambrook Plugins");
  EXPECT_EQ(context.settings.version, "1.0.0");
  EXPECT_EQ(context.settings.identifier, "com.ambrook.plugins");
  EXPECT_TRUE(context.settings.script_api);
  EXPECT_TRUE(context.settings.component_settings.empty());
  EXPECT_EQ(
      context.settings.security.content_security_policy,
      "default-src 'self'; connect-src http://localhost:* http://* https://*; script-src 'self' "
      "'unsafe-inline'; style-src 'self' 'unsafe-inline';");
  EXPECT_FALSE(context.settings.security.freeze_prototype);

  EXPECT_EQ(context.identity.name, "Ambrook Plugins");
  // The identity's version is the settings' version string parsed, with empty pre-release and
  // build parts.
  EXPECT_EQ(context.identity.version, (SemanticVersion{1, 0, 0, "", ""}));
  EXPECT_EQ(context.identity.authors, "Ambrook");
  EXPECT_EQ(context.identity.description, "Ambrook Installer");
  EXPECT_EQ(context.identity.package_name, "ambrook");
  EXPECT_FALSE(context.application_icon.has_value());
}

TEST(AppContext, HasOneFixedSizeWindow) {
  AppContext context = build_app_context();
  ASSERT_EQ(context.settings.windows.size(), 1u);
  const WindowSettings& window = context.settings.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_TRUE(window.create);
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Ambrook Plugins");
  EXPECT_EQ(window.width, 800);
  EXPECT_EQ(window.height, 1000);
  // Minimum and maximum equal the size, so together with resizable false the window stays 800 by
  // 1000.
  EXPECT_EQ(window.min_width, 800);
  EXPECT_EQ(window.min_height, 1000);
  EXPECT_EQ(window.max_width, 800);
  EXPECT_EQ(window.max_height, 1000);
  EXPECT_FALSE(window.resizable);
  EXPECT_FALSE(window.center);
  EXPECT_FALSE(window.x.has_value());
  EXPECT_FALSE(window.maximized);
  EXPECT_TRUE(window.decorations);
  EXPECT_TRUE(window.focus);
  EXPECT_FALSE(window.zoom_hotkeys_enabled);
}

TEST(AppContext, WindowIconIsOpaqueRgba32) {
  AppContext context = build_app_context();
  const RgbaImage& icon = context.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 by 32 pixels at four bytes each is 4096 bytes; the loop starts at 3 and steps by 4 to visit
  // each alpha byte.
  ASSERT_EQ(icon.pixels.size(), 4096u);
  for (std::size_t i = 3; i < icon.pixels.size(); i += 4) ASSERT_EQ(icon.pixels[i], 255) << i;
}

TEST(SemanticVersion, ParsesByTheGrammar) {
  struct Case {
    const char* text;
    std::optional<SemanticVersion> version;
  } cases[] = {
      {"1.0.0", SemanticVersion{1, 0, 0, "", ""}},
      {"10.20.30-rc.1+build.5", SemanticVersion{10, 20, 30, "rc.1", "build.5"}},
      {"1.0", std::nullopt},
      {"1.0.0.0", std::nullopt},
      {"01.0.0", std::nullopt},
      {"1.0.0-01", std::nullopt},
      {"1.0.0-", std::nullopt},
      {"v1.0.0", std::nullopt},
      {"", std::nullopt},
  };
  // The rows reject a missing or extra number part, a leading zero in a number or in a numeric
  // pre-release part, an empty pre-release after '-', a 'v' prefix and empty text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_semantic_version(c.text), c.version);
  }
}

}  // namespace
}  // namespace ambrook

/*
 * Runs setup_app on a FakeApp and reads back what it asked for: hotkeys, link subscription, kept
 * events and tray. The later tests check how tray_image chooses a picture and that the embedded
 * PNGs decode to the expected sizes.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include "app/context.h"
#include "fake_app.h"

using namespace tarvik;
using tarvik::testing::FakeApp;

TEST(SetupApp, RegistersTheThreeHotkeysInOrderEvenWhenOneIsTaken) {
  FakeApp fake;
  fake.refused_ids = {0x80016};  // Ctrl+D held by another program
  ASSERT_TRUE(app::setup_app(fake).ok());
  // FakeApp records refused attempts too, so 3 means that setup went on after the first one
  // failed.
  ASSERT_EQ(fake.registered.size(), 3u);
  EXPECT_EQ(fake.registered[0].id(), 0x80016u);
  EXPECT_EQ(fake.registered[1].id(), 0x10018u);
  EXPECT_EQ(fake.registered[2].id(), 0x2080017u);
  EXPECT_EQ(fake.open_url_subscriptions, 1);
  EXPECT_EQ(fake.kept_events, std::vector<std::string>{"zone-changed"});
}

TEST(SetupApp, BuildsTheTrayMenuTooltipAndImage) {
  FakeApp fake;
  ASSERT_TRUE(app::setup_app(fake).ok());
  ASSERT_TRUE(fake.tray.has_value());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"open", "Open Tarvik Appraiser (Ctrl+D)"},
      {"dump", "Stash Sweep Regex (Alt+F)"},
      {"refresh", "Refresh Economy & Builds"},
      {"quit", "Quit Tarvik Companion"},
  };
  ASSERT_EQ(fake.tray->menu.size(), expected.size());
  // Compares by position, so the order of the menu counts as well.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fake.tray->menu[i].id, expected[i].first);
    EXPECT_EQ(fake.tray->menu[i].label, expected[i].second);
    EXPECT_TRUE(fake.tray->menu[i].enabled);
  }
  // The escaped bytes are a long dash in UTF-8.
  EXPECT_EQ(fake.tray->tooltip, "Tarvik Companion \xE2\x80\x94 Path of Exile 2 (Ctrl+D / Alt+F)");
  EXPECT_EQ(fake.tray->image_width, 64);
  EXPECT_EQ(fake.tray->image_height, 64);
  // Four bytes for each pixel: 64 * 64 * 4 = 16384.
  EXPECT_EQ(fake.tray->image_rgba.size(), 64u * 64u * 4u);
  EXPECT_TRUE(fake.tray->on_menu_event && fake.tray->on_icon_event);
}

TEST(SetupApp, ATrayFailureIsSetupsError) {
  FakeApp fake;
  // Makes build_tray fail. setup_app must pass the text on unchanged.
  fake.tray_error = "no tray";
  auto r = app::setup_app(fake);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "no tray");
}

TEST(TrayImage, FallsBackToTheWindowIconThenNone) {
  FakeApp fake;
  auto own = app::tray_image(embedded::tray_icon_png(), fake);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->width, 64);

  // Two by two pixels of four bytes make the 16 bytes. The width, 2 against 64, tells which
  // picture was chosen.
  fake.window_icon = platform::RgbaImage{2, 2, std::vector<uint8_t>(16, 0xff)};
  auto fallback = app::tray_image("definitely not a PNG", fake);
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(fallback->width, 2);

  fake.window_icon.reset();
  EXPECT_FALSE(app::tray_image("definitely not a PNG", fake).has_value());
}

TEST(TrayImage, EmbeddedImagesAreRgbaPngs) {
  auto tray = platform::decode_png(embedded::tray_icon_png());
  ASSERT_TRUE(tray.ok()) << tray.error();
  EXPECT_EQ(tray->width, 64);
  EXPECT_EQ(tray->height, 64);
  // A disc: transparent corners, opaque centre.
  EXPECT_EQ(tray->pixels[3], 0);
  // The alpha byte of row 32, column 32: (2048 + 32) * 4 + 3 = 8323. Index 3 above is the alpha of
  // the top left pixel.
  EXPECT_EQ(tray->pixels[(32 * 64 + 32) * 4 + 3], 255);
  auto window = platform::decode_png(embedded::window_icon_png());
  ASSERT_TRUE(window.ok()) << window.error();
  EXPECT_EQ(window->width, 128);
}

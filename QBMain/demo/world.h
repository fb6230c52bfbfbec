#pragma once

// The demo's private world on disk: a temporary installation with a code master, the demo's
// screens (the start page, a chart, the tab screens of the market cells, the order views, a
// composite screen and the order screen) and the screen menu, and the host's fixtures of the
// market and the demo customer's orders. The demo program and the desktop tests stage the same
// world.

#include <cstdint>
#include <string>

#include "pal/message.h"

namespace qbdemo {

// The demo's own screens: a tab screen of the market cells and a composite screen.
inline constexpr std::uint32_t kCurrentPriceScreen = 7010;
inline constexpr std::uint32_t kComposite = 7100;
// The order views, each a tab screen of one cell: order status, unmatched and matched orders.
inline constexpr std::uint32_t kOrderStatusScreen = 7020, kUnmatchedScreen = 7021, kMatchedScreen = 7022;
// The order screen.
inline constexpr std::uint32_t kOrderScreen = 395;
// A builder-made screen (a script module) whose split button's menu offers the stock memo.
inline constexpr std::uint32_t kMemoPadScreen = 7300;

// The screen menu's command of a screen (13000 and its place in the menu), 0 for none.
pal::WPARAM MenuCommand(std::uint32_t screen);

// Where the built programs and the pieces the world is made of are.
struct WorldSources {
    std::string built;           // the build's program folder ("trade")
    std::string fixtures;        // the host's shipped fixture folder
    std::string sample_screen;   // the sample screen module
    std::string web_start_page;  // the web start page module
};

// Stages the installation in `root` + "/trade" (and registers it as the user's installation)
// and the host's fixtures in `root` + "/fixtures".
void StageWorld(const std::string& root, const WorldSources& sources);

// Writes the installation's server list and configuration for the local host and download
// server, and the launcher's link base.
void WriteServerFiles(const std::string& trade, int host_port, int http_port);

// Small file helpers of the world.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
void CopyFile(const std::string& from, const std::string& to);

}  // namespace qbdemo

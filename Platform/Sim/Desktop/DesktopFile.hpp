#pragma once

#include <filesystem>
#include <string>

#include "Platform/Sim/Apps/SimWebArea.hpp"
#include "Platform/Sim/Desktop/SimDesktop.hpp"

namespace lv::sim {

// Describes a desktop in a JSON file: screens, the permission, preferred languages and running
// applications with their windows (native text elements or an HTML page), one of them frontmost.
//
//   {"screens": [{"frame": [0, 0, 1440, 900], "visibleFrame": [0, 0, 1440, 875]}],
//    "trusted": true, "preferredLanguages": ["en-US"], "axLatency": 0.0002,
//    "applications": [{"bundleIdentifier": "com.google.Chrome", "name": "Google Chrome",
//                      "frontmost": true,
//                      "windows": [{"title": "Page", "frame": [0, 25, 1440, 875],
//                                   "html": "page.html", "url": "https://example.com/"}]},
//                     {"bundleIdentifier": "com.apple.TextEdit", "name": "TextEdit",
//                      "windows": [{"title": "Notes", "frame": [100, 100, 600, 400],
//                                   "elements": [{"role": "AXTextArea",
//                                                 "frame": [110, 130, 580, 360],
//                                                 "value": "Some text."}]}]}]}
//
// "installedApplications" lists bundles on disk, [{"url": "Notes.app", "bundleIdentifier": …,
// "name": …}]: the workspace finds them by identifier, a running application with the same
// identifier has that bundle (and its Contents/Resources/AppIcon.png as its icon).
// "openPanel" is the person's answer to an open panel: an application bundle ("Notes.app", the
// panel offers applications only) or "cancel", the answer when the key is absent.
// "axLatency" is the time every accessibility call takes, in seconds (default 0). "appearance"
// is "light" (the default) or "dark", "reduceMotion" the accessibility preference (false).
// Screen frames use window coordinates (origin bottom left); window and element frames global
// top-left coordinates. Relative paths are taken from the file's folder; a page's "url" is what
// its web area answers as its address. An element may be "secure" (a password field) and
// "focused", and have an "id" by which session scripts name it. "globalDefaults" sets keys of
// the global domain
// (such as "com.apple.swipescrolldirection") and "defaults" keys of the program's own domain, as
// the user left them. Answers false with a message when the file cannot be
// read or does not describe a desktop (one screen at least); the desktop is then half-built and
// should be dropped.
bool loadDesktopFile(SimDesktop& desktop, const std::filesystem::path& file, std::string& error);
// The same, for a file already read whole into `text`; `file` names it in messages and is where
// relative paths start.
bool loadDesktopText(SimDesktop& desktop, const std::filesystem::path& file,
                     const std::string& text, std::string& error);

// A round trip to another process on a Mac takes 0.05 to 0.5 ms.
constexpr double kDefaultAXLatency = 0.0002;

// The session the executable runs on when it is given no desktop: a returning user's (the
// permission granted, "hasSeenWelcome" set) with one 1440x900 screen, Chrome frontmost showing
// the self-check page, which it answers, and accessibility calls that take kDefaultAXLatency
// each.
std::shared_ptr<SimWebArea> buildDefaultDesktop(SimDesktop& desktop,
                                                const std::filesystem::path& sourceDir);
// The same, with the self-check page read from `page`.
std::shared_ptr<SimWebArea> buildDefaultDesktopWithPage(SimDesktop& desktop,
                                                        const std::filesystem::path& page);

}  // namespace lv::sim

/*
 * Holds the reader's shared state and gets a target process ready to be read. The state is the
 * last web area with its process, plus the last Chromium-family process prepared, all guarded by
 * stateLock_. prepare() drops a web area belonging to another process before it decides whether
 * the accessibility tree needs switching on.
 */
#include <algorithm>
#include <array>
#include <cctype>

#include "Accessibility/AccessibilityReader.hpp"
#include "Accessibility/TextRange.hpp"
#include "Platform/Platform.hpp"

namespace lv {

namespace {}

AccessibilityReader::AccessibilityReader() : system_(platform::accessibility().systemWide()) {
    // On the system-wide element this sets the time-out of every accessibility call we make.
    platform::accessibility().setMessagingTimeout(system_, messagingTimeout);
}

// Matches by substring, so "com.google.Chrome" qualifies through "chrome". Only the identifier is
// lowercased, so each entry in the list must be lowercase already.
bool AccessibilityReader::isChromiumBundleID(std::string_view bundleIdentifier) {
    static constexpr std::array<std::string_view, 15> kFamily = {
        "chrome", "whale", "browser",  "brave", "edge",    "vivaldi", "notion",  "antigravity",
        "vscode", "code",  "electron", "slack", "discord", "cursor",  "obsidian"};
    const std::string lower = platform::asciiLowercased(bundleIdentifier);
    return std::any_of(kFamily.begin(), kFamily.end(), [&](std::string_view needle) {
        return lower.find(needle) != std::string::npos;
    });
}

platform::SentenceTokenizer& AccessibilityReader::sentenceTokenizer() {
    return TextRange::sentenceTokenizer();
}

void AccessibilityReader::prepare(pid_t appPID,
                                  const std::optional<std::string>& bundleIdentifier) {
    std::optional<pid_t> prepared;
    {
        // This scope ends the lock before the accessibility calls below, which may block until
        // their time-out.
        std::lock_guard lock(stateLock_);
        if (appPID != cachedWebAreaPID_) {
            // The cache is cleared for every kind of application, so this must come before the
            // Chromium test. With process 100 cached, prepare(200) leaves no web area and process
            // 200.
            cachedWebArea_.reset();
            cachedWebAreaPID_ = appPID;
        }
        if (!bundleIdentifier || !isChromiumBundleID(*bundleIdentifier)) return;
        prepared = preparedChromePID_;
    }
    // An empty optional never equals a process id, so the first Chromium-family process always
    // gets past this.
    if (prepared == appPID) return;

    auto& ax = platform::accessibility();
    auto app = ax.application(appPID);
    ax.setMessagingTimeout(app, messagingTimeout);
    // Chromium and Electron build their accessibility tree only when asked to.
    ax.setAttribute(app, "AXEnhancedUserInterface", platform::AXValue(true));
    ax.setAttribute(app, "AXManualAccessibility", platform::AXValue(true));

    std::lock_guard lock(stateLock_);
    preparedChromePID_ = appPID;
}

std::pair<std::optional<platform::AXElement>, pid_t> AccessibilityReader::cachedWebArea() const {
    std::lock_guard lock(stateLock_);
    return {cachedWebArea_, cachedWebAreaPID_};
}

// Both fields change under one lock, so a reader never pairs one process's web area with another's
// id.
void AccessibilityReader::setCachedWebArea(std::optional<platform::AXElement> webArea, pid_t pid) {
    std::lock_guard lock(stateLock_);
    cachedWebArea_ = std::move(webArea);
    cachedWebAreaPID_ = pid;
}

std::optional<pid_t> AccessibilityReader::preparedChromePID() const {
    std::lock_guard lock(stateLock_);
    return preparedChromePID_;
}

}  // namespace lv

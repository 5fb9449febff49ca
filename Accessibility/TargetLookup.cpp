/*
 * Turns a screen point into the text unit under it, or into one of two verdicts when there is
 * none: unsupported or emptySpace. targetLookup settles the process, asks it for the element at
 * the point, and for a Chromium bundle tries chromiumTarget first. If that route reports no web
 * area, or the app is not Chromium, it climbs from the hit through its parents and lets read try
 * each element. The PDF test runs only after a web area gave no target, to choose between the two
 * verdicts. target is the short form, which drops the reason for a miss.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "Accessibility/AXRead.hpp"
#include "Accessibility/AccessibilityReader.hpp"
#include "Core/LVLog.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"

namespace lv {

using platform::AXElement;

namespace {

// Counts the hit itself, so the walk reaches at most eleven ancestors.
constexpr int kGenericWalk = 12;
constexpr std::string_view kChromePDFViewer = "mhjfbmdgcfjbbpaeojofohoefgiehjai";

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return platform::asciiLowercased(haystack).find(platform::asciiLowercased(needle)) !=
           std::string::npos;
}

// The extension matches in either case and anywhere in the URL, so "a.PDF?x=1" passes. "/pdf"
// matches in lower case only and catches paths without an extension, such as "/pdf/123".
bool looksLikePDF(const std::string& url) {
    return containsIgnoringCase(url, ".pdf") || url.find(kChromePDFViewer) != std::string::npos ||
           url.find("/pdf") != std::string::npos;
}

bool isPluginRole(const std::string& role) {
    return role == "AXPlugin" || role == "AXEmbeddedObject";
}

std::string stringAttribute(const AXElement& e, std::string_view name) {
    auto s = ax::string(e, name);
    return s ? toUtf8(*s) : std::string();
}

// "AXURL" when it holds a string, else "AXDocURL", else empty.
std::string urlOf(const AXElement& e) {
    if (auto s = ax::string(e, "AXURL")) return toUtf8(*s);
    return stringAttribute(e, "AXDocURL");
}

}  // namespace

bool AccessibilityReader::isPDFContent(const AXElement& hit, const std::string& hitRole) {
    if (isPluginRole(hitRole)) return true;
    if (auto cached = cachedWebArea().first)
        if (looksLikePDF(urlOf(*cached))) return true;
    if (looksLikePDF(urlOf(hit))) return true;
    std::optional<AXElement> element = hit;
    // Visits the hit and then its parent. The URL test in this loop is narrower than looksLikePDF:
    // a bare "/pdf" in the path does not count, and AXDocURL is not consulted.
    for (int i = 0; i < 2 && element; ++i) {
        if (isPluginRole(ax::role(*element))) return true;
        const std::string url = stringAttribute(*element, "AXURL");
        if (containsIgnoringCase(url, ".pdf") || url.find(kChromePDFViewer) != std::string::npos)
            return true;
        if (i == 0) element = ax::parent(*element);
    }
    return false;
}

TargetLookupResult AccessibilityReader::targetLookup(Point point, const SelectionUnit& unit,
                                                     std::optional<pid_t> appPID) {
    auto& workspace = platform::workspace();
    if (!appPID) {
        auto front = workspace.frontmostApplication();
        if (!front) return TargetLookupResult::emptySpace();
        appPID = front->processIdentifier;
    }
    const pid_t pid = *appPID;
    if (pid == workspace.currentProcessIdentifier()) return TargetLookupResult::emptySpace();

    auto& ax = platform::accessibility();
    const AXElement app = ax.application(pid);
    // Set before the first query to the app, so that the hit test already runs under this limit.
    ax.setMessagingTimeout(app, messagingTimeout);
    auto hit = ax.elementAtPosition(app, float(point.x), float(point.y));
    if (!hit) return TargetLookupResult::unsupported();
    // Another application's window lies over the point.
    if (ax.pid(*hit).value_or(0) != pid) return TargetLookupResult::emptySpace();

    const auto running = workspace.runningApplication(pid);
    const std::string bundleID =
        running && running->bundleIdentifier ? *running->bundleIdentifier : std::string();

    if (isChromiumBundleID(bundleID)) {
        auto web = chromiumTarget(*hit, point, unit);
        if (web.target) return TargetLookupResult::found(std::move(*web.target));
        // A web area without a target ends the lookup here. The generic walk below is left to hits
        // that chromiumTarget declined with isWebArea false, such as an image or a plug-in.
        if (web.isWebArea) {
            if (isPDFContent(*hit, ax::role(*hit))) {
                LVLog::write([] {
                    return std::string(
                        "[targetLookup] Chromium PDF document detected -> unsupported (fallback to "
                        "OCR)");
                });
                return TargetLookupResult::unsupported();
            }
            LVLog::write([] {
                return std::string("[targetLookup] Chromium webArea returned nil -> emptySpace");
            });
            return TargetLookupResult::emptySpace();
        }
    }

    // Generic walk over ordinary text elements; nothing is ever read from a password field.
    std::optional<AXElement> element = *hit;
    for (int visited = 0; visited < kGenericWalk && element; ++visited) {
        // Tested before read at each level; meeting such a field ends the walk, so its ancestors
        // are not read either.
        if (ax::subrole(*element) == "AXSecureTextField") return TargetLookupResult::emptySpace();
        if (auto target = read(*element, point, unit))
            return TargetLookupResult::found(std::move(*target));
        element = ax::parent(*element);
    }

    static constexpr std::array<std::string_view, 7> kUnsupportedRoles = {
        "AXLayoutArea", "AXPage",   "AXImage",         "AXCanvas",
        "AXUnknown",    "AXPlugin", "AXEmbeddedObject"};
    const std::string hitRole = ax::role(*hit);
    const bool pdfViewer =
        bundleID == "com.apple.Preview" || bundleID.find("Acrobat") != std::string::npos ||
        bundleID.find("Reader") != std::string::npos || bundleID.find("PDF") != std::string::npos;
    // Judged by the role of the element first hit, not of the last ancestor visited. In the PDF
    // viewers matched above the role does not matter.
    if (pdfViewer || std::find(kUnsupportedRoles.begin(), kUnsupportedRoles.end(), hitRole) !=
                         kUnsupportedRoles.end())
        return TargetLookupResult::unsupported();
    return TargetLookupResult::emptySpace();
}

std::optional<TextTarget> AccessibilityReader::target(Point point, const SelectionUnit& unit,
                                                      std::optional<pid_t> appPID) {
    auto result = targetLookup(point, unit, appPID);
    // Unsupported and emptySpace both become nullopt here.
    if (result.kind() != TargetLookupResult::Kind::found) return std::nullopt;
    return result.target();
}

}  // namespace lv

/*
 * Stands in for system services by reading and changing plain settings on SimDesktop. Each service
 * object holds a reference to the desktop, which must outlive it. Fields chosen beforehand decide
 * the answers, while counters and lists record what was asked, refused requests included except
 * for malformed URLs.
 */
#include <cctype>

#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Screen/SimCapture.hpp"

// The system services the settings window reaches: the login item, the screen-recording
// permission, installed applications, URLs and the open panel.
namespace lv::sim {

namespace {

class SimLoginItem final : public platform::LoginItem {
public:
    explicit SimLoginItem(SimDesktop& d) : d_(d) {}
    Status status() override { return d_.loginItemStatus; }
    bool registerService() override {
        // Counted before the refusal check, so failed attempts show up too.
        ++d_.loginItemRegistrations;
        if (d_.loginItemRefusesChanges) return false;
        // The resulting status is configurable, so a successful registration need not end as
        // enabled.
        d_.loginItemStatus = d_.loginItemRegistersAs;
        return true;
    }
    bool unregisterService() override {
        ++d_.loginItemUnregistrations;
        // Like the system, unregistering a service that is not registered is an error.
        if (d_.loginItemRefusesChanges || d_.loginItemStatus == Status::notRegistered ||
            d_.loginItemStatus == Status::notFound)
            return false;
        d_.loginItemStatus = Status::notRegistered;
        return true;
    }
    void openSystemSettingsLoginItems() override { ++d_.loginItemsSettingsOpened; }

private:
    SimDesktop& d_;
};

class SimPermissions final : public platform::Permissions {
public:
    explicit SimPermissions(SimDesktop& d) : d_(d) {}
    bool preflightScreenCaptureAccess() override { return d_.capture().screenRecordingGranted; }
    bool requestScreenCaptureAccess() override {
        ++d_.screenCaptureRequests;
        if (d_.grantScreenCaptureOnRequest) d_.capture().screenRecordingGranted = true;
        // Answers the present state, so access granted earlier stays granted even when requests
        // grant nothing.
        return d_.capture().screenRecordingGranted;
    }

private:
    SimDesktop& d_;
};

// A URL needs a scheme (a letter, then letters, digits, "+", "-" or "."), a colon, and no
// blanks or control characters.
bool formsURL(const std::string& s) {
    const auto colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, do not count as control
    // characters.
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

}  // namespace

std::unique_ptr<platform::LoginItem> makeSimLoginItem(SimDesktop& desktop) {
    return std::make_unique<SimLoginItem>(desktop);
}

std::unique_ptr<platform::Permissions> makeSimPermissions(SimDesktop& desktop) {
    // Also installs the open panel's handler, so panels are recorded only once this has been
    // called. Without a prepared answer a panel gives a default result.
    desktop.windows().openPanelHandler = [&desktop](const platform::OpenPanelOptions& options) {
        desktop.openPanelsShown.push_back(options);
        return desktop.openPanelAnswer.value_or(platform::OpenPanelResult{});
    };
    return std::make_unique<SimPermissions>(desktop);
}

// Paths are compared as written, not resolved. The pointer leads into installedApps, so changing
// that list may invalidate it.
const SimDesktop::InstalledApp* SimDesktop::installedApp(const std::filesystem::path& url) const {
    for (const auto& a : installedApps)
        if (a.url == url) return &a;
    return nullptr;
}

bool SimDesktop::openURL(const std::string& url) {
    // A malformed URL is refused and leaves no record.
    if (!formsURL(url)) return false;
    openedURLs.push_back(url);
    return true;
}

}  // namespace lv::sim

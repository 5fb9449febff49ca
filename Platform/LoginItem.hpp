#pragma once

namespace lv::platform {

// The main application's login item, registered with the system's service management.
class LoginItem {
public:
    // The system's status values; only `enabled` starts the application at login.
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    virtual ~LoginItem() = default;
    virtual Status status() = 0;
    // Each answers whether the system accepted the change.
    virtual bool registerService() = 0;
    virtual bool unregisterService() = 0;
    // Opens the Login Items page of System Settings.
    virtual void openSystemSettingsLoginItems() = 0;
};

}  // namespace lv::platform

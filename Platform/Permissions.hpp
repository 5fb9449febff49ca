#pragma once

namespace lv::platform {

// Privacy permissions besides the Accessibility trust (which the Accessibility service checks).
class Permissions {
public:
    virtual ~Permissions() = default;
    // Whether the process may record the screen; asks nothing.
    virtual bool preflightScreenCaptureAccess() = 0;
    // Asks the user for the permission when it is missing (the system's prompt); answers
    // whether it is held now.
    virtual bool requestScreenCaptureAccess() = 0;
};

}  // namespace lv::platform

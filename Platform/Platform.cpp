/*
 * Keeps the one service table behind the accessors, aborting when none is installed.
 */
#include "Platform/Platform.hpp"

#include <cstdio>
#include <cstdlib>

namespace lv::platform {

namespace {
Services gServices;
}

void install(const Services& services) {
    gServices = services;
}

void uninstall(const Services& services) {
    // The accessibility pointer identifies the backend, so a different backend's table stays
    // installed.
    if (gServices.accessibility == services.accessibility) gServices = Services{};
}

const Services& services() {
    if (!gServices.accessibility) {
        std::fputs("lumivane: no platform backend installed\n", stderr);
        std::abort();
    }
    return gServices;
}

}  // namespace lv::platform

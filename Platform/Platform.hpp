#pragma once

#include "Platform/Accessibility.hpp"
#include "Platform/Application.hpp"
#include "Platform/Capture.hpp"
#include "Platform/Defaults.hpp"
#include "Platform/Dispatch.hpp"
#include "Platform/Events.hpp"
#include "Platform/Haptics.hpp"
#include "Platform/LoginItem.hpp"
#include "Platform/Pasteboard.hpp"
#include "Platform/Permissions.hpp"
#include "Platform/Screens.hpp"
#include "Platform/Sound.hpp"
#include "Platform/Text.hpp"
#include "Platform/Windows.hpp"
#include "Platform/Workspace.hpp"

namespace lv::platform {

// The operating-system services of this process. A backend installs all of them once, before
// the program starts; program code reaches them through the accessors below.
struct Services {
    Accessibility* accessibility = nullptr;
    Application* application = nullptr;
    Capture* capture = nullptr;
    Cursors* cursors = nullptr;
    Defaults* defaults = nullptr;
    Dispatch* dispatch = nullptr;
    Events* events = nullptr;
    Haptics* haptics = nullptr;
    Pasteboard* pasteboard = nullptr;
    Screens* screens = nullptr;
    Sound* sound = nullptr;
    Text* text = nullptr;
    Workspace* workspace = nullptr;
    Windows* windows = nullptr;
    LoginItem* loginItem = nullptr;
    Permissions* permissions = nullptr;
};

void install(const Services& services);
// Takes the services away again, when they are still the ones installed: a backend that goes
// leaves nothing behind that points into it.
void uninstall(const Services& services);
const Services& services();

inline Accessibility& accessibility() {
    return *services().accessibility;
}
inline Application& application() {
    return *services().application;
}
inline Capture& capture() {
    return *services().capture;
}
inline Cursors& cursors() {
    return *services().cursors;
}
inline Defaults& defaults() {
    return *services().defaults;
}
inline Dispatch& dispatch() {
    return *services().dispatch;
}
inline Events& events() {
    return *services().events;
}
inline Haptics& haptics() {
    return *services().haptics;
}
inline Pasteboard& pasteboard() {
    return *services().pasteboard;
}
inline Screens& screens() {
    return *services().screens;
}
inline Sound& sound() {
    return *services().sound;
}
inline Text& text() {
    return *services().text;
}
inline Workspace& workspace() {
    return *services().workspace;
}
inline Windows& windows() {
    return *services().windows;
}
inline LoginItem& loginItem() {
    return *services().loginItem;
}
inline Permissions& permissions() {
    return *services().permissions;
}

}  // namespace lv::platform

/*
 * Builds the general settings page: language, the main switches, launch at login and right-click
 * paste. Most controls are bindings to stored preferences and need no further code. Launch at
 * login is different, since the system owns that state: the page keeps a copy in launchAtLogin and
 * reads it again after each attempt to change it, when the page appears and when the program
 * becomes active. A failed change or a pending approval sets loginMessage, which adds a row
 * leading to System Settings.
 */
#include "UI/Views/Settings/GeneralTabContent.hpp"

#include "Core/PreferencesManager.hpp"
#include "Platform/Platform.hpp"
#include "UI/Views/Settings/SettingsComponents.hpp"

namespace lv {

using platform::LoginItem;
using ui::Color;
using ui::Font;

namespace {

// The five entries are Korean, English, Japanese, Chinese and German, told apart by position
// alone, as in the texts that follow.
const L10n::Texts kBasicSettings{"기본 설정", "Basic Settings", "基本設定", "基本设置",
                                 "Grundeinstellungen"};
const L10n::Texts kSmoothPaste{"붙여넣기", "Smooth Paste", "貼り付け", "粘贴", "Einfügen"};
const L10n::Texts kLanguage{"언어", "Language", "言語", "语言", "Sprache"};
const L10n::Texts kEnable{"Lumivane 활성화", "Enable Lumivane", "Lumivane 機能を有効化",
                          "启用 Lumivane 功能", "Lumivane aktivieren"};
const L10n::Texts kShowInDock{"Dock에 앱 아이콘 표시", "Show App Icon in Dock",
                              "Dockにアプリアイコンを表示", "在程序坞 (Dock) 中显示图标",
                              "App-Symbol im Dock anzeigen"};
const L10n::Texts kLaunchAtLogin{"로그인 시 자동 실행", "Launch at Login",
                                 "Mac ログイン時に自動起動", "Mac 开机时自动启动",
                                 "Bei der Anmeldung starten"};
const L10n::Texts kRightClickPaste{"우클릭으로 붙여넣기", "Allow paste with mouse right-click",
                                   "右クリックでの即時貼り付けを許可", "允许通过鼠标右键快速粘贴",
                                   "Einfügen per Rechtsklick erlauben"};
const L10n::Texts kOpenSystemSettings{"시스템 설정 열기", "Open System Settings",
                                      "システム設定を開く", "打开系统设置",
                                      "Systemeinstellungen öffnen"};
const L10n::Texts kLoginFailed{
    "로그인 시 자동 실행 설정을 변경할 수 없습니다. 시스템 설정의 로그인 항목을 확인한 후 다시 "
    "시도하십시오.",
    "Could not change launch at login. Check Login Items in System Settings and try again.",
    "ログイン時の起動を変更できませんでした。システム設定のログイン項目を確認して再試行してください"
    "。",
    "无法更改登录时启动设置。请检查系统设置中的登录项，然后重试。",
    "Start bei Anmeldung konnte nicht geändert werden. Anmeldeobjekte in den Systemeinstellungen "
    "prüfen und erneut versuchen."};
const L10n::Texts kLoginNeedsApproval{
    "로그인 시 자동 실행을 켜려면 시스템 설정의 로그인 항목에서 허용해야 합니다.",
    "Allow Lumivane in System Settings → Login Items to finish enabling launch at login.",
    "システム設定のログイン項目でLumivaneを許可してください。",
    "请在系统设置的登录项中允许Lumivane以完成设置。",
    "Lumivane unter Systemeinstellungen → Anmeldeobjekte erlauben."};

// Any status other than enabled counts as off, including one that still waits for the user's
// approval.
bool loginItemEnabled() {
    return platform::loginItem().status() == LoginItem::Status::enabled;
}

}  // namespace

// Right-click paste starts off when nothing is stored, while the other two switches start on. The
// language picker falls back to the language in use now. launchAtLogin has no stored preference
// and gets its value when the page appears.
GeneralTabContent::GeneralTabContent(AppLanguage lang)
    : language(lang),
      appLanguage(
          ui::storedString(DefaultsKey::appLanguage, std::string(rawValue(L10n::current())))),
      rightClickPaste(ui::storedBool(DefaultsKey::rightClickPaste, false)),
      enabled(ui::storedBool(DefaultsKey::enabled, true)),
      showInDock(ui::storedBool(DefaultsKey::showInDock, true)) {}

// Called by the switch. It tries the change, then sets the switch from the system's status and not
// from the requested value, so the two cannot drift apart when the request fails or is held back.
void GeneralTabContent::updateLaunchAtLogin(bool on) {
    // A message from an earlier attempt must not stay beside the result of this one.
    loginMessage.reset();
    LoginItem& item = platform::loginItem();
    bool succeeded = true;
    if (on) {
        // An item that is already enabled is not registered again; succeeded stays true and the
        // request counts as fulfilled.
        if (item.status() != LoginItem::Status::enabled) succeeded = item.registerService();
    } else {
        succeeded = item.unregisterService();
    }
    if (!succeeded) {
        // After a failure the system's state still holds, so the switch jumps back to it: a failed
        // attempt to turn it on while the item is disabled leaves it off.
        launchAtLogin = loginItemEnabled();
        loginMessage = L10n::pick(kLoginFailed, language);
        return;
    }
    launchAtLogin = loginItemEnabled();
    // Registration can succeed and still need the user's consent. The switch then shows off, since
    // the status is not enabled, and the message explains what remains to be done.
    if (item.status() == LoginItem::Status::requiresApproval)
        loginMessage = L10n::pick(kLoginNeedsApproval, language);
}

ui::View GeneralTabContent::body() {
    const auto self = shared_from_this();
    const AppLanguage lang = language;
    // The switch shows the system's status; its setter asks the system.
    const ui::Binding<bool> launch{[self] { return self->launchAtLogin; },
                                   [self](bool on) { self->updateLaunchAtLogin(on); }};
    std::vector<ui::View> basic{
        SettingRow(L10n::pick(kLanguage, lang), std::nullopt, 46, LanguageSelector(appLanguage)),
        ui::divider(),
        SettingToggleRow(L10n::pick(kEnable, lang), std::nullopt, enabled),
        ui::divider(),
        SettingToggleRow(L10n::pick(kShowInDock, lang), std::nullopt, showInDock),
        ui::divider(),
        SettingToggleRow(L10n::pick(kLaunchAtLogin, lang), std::nullopt, launch),
    };
    // The message row brings its own divider, so without a message the group ends cleanly after
    // the last switch.
    if (loginMessage) {
        basic.push_back(ui::divider());
        basic.push_back(
            ui::hstack(
                ui::VAlign::center, 8,
                {ui::text(*loginMessage)
                     .font(Font::caption())
                     .foregroundColor(Color::named(ui::NamedColor::orange)),
                 ui::spacer(),
                 SubtleHoverButton(L10n::pick(kOpenSystemSettings, lang),
                                   [] { platform::loginItem().openSystemSettingsLoginItems(); })})
                .frame(std::nullopt, 46));
    }
    return ui::vstack(ui::HAlign::leading, 24,
                      {FormGroup(L10n::pick(kBasicSettings, lang), 0,
                                 ui::vstack(ui::HAlign::leading, 0, std::move(basic))),
                       FormGroup(L10n::pick(kSmoothPaste, lang), 0,
                                 SettingToggleRow(L10n::pick(kRightClickPaste, lang), std::nullopt,
                                                  rightClickPaste))})
        .onAppear([self] { self->launchAtLogin = loginItemEnabled(); })
        .onReceive(ui::didBecomeActiveNotification, [self] {
            // The user may be coming back from System Settings, where the login item can be
            // allowed or turned off without the program being told.
            self->launchAtLogin = loginItemEnabled();
            // The message goes away only once the item is enabled. Someone who returns without
            // having approved it still sees the hint and its button.
            if (self->launchAtLogin) self->loginMessage.reset();
        });
}

}  // namespace lv

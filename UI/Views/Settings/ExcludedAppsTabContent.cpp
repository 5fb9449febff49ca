/*
 * Manages the list of applications in which the program stays idle. The page works on its own copy
 * of the list, loaded from the preferences when it appears; adding and removing change that copy
 * and then write the whole of it back. Applications come in by two ways, a menu of running ones
 * and a file panel, and both end in addApp, which keeps out duplicates. Entries are bundle
 * identifiers, and each row looks up a name and icon for its identifier when it is built.
 */
#include "UI/Views/Settings/ExcludedAppsTabContent.hpp"

#include <algorithm>

#include "Core/PreferencesManager.hpp"
#include "Core/Utf16.hpp"
#include "Platform/Platform.hpp"
#include "UI/Views/Settings/SettingsComponents.hpp"

namespace lv {

using platform::FontWeight;
using ui::Color;
using ui::Font;

namespace {

// The order of languages is Korean, English, Japanese, Chinese, German in every text below, and
// L10n::pick relies on it to find the right one.
const L10n::Texts kTitle{"제외할 앱", "Manage Excluded Apps", "除外アプリの管理", "管理排除的应用",
                         "Ausgenommene Apps verwalten"};
const L10n::Texts kDescription{
    "제외한 앱에서는 Lumivane가 자동으로 비활성화됩니다.",
    "When an app in this list is frontmost, Lumivane text detection and overlays are "
    "automatically paused.",
    "除外リストに登録されたアプリがアクティブな場合、Lumivane "
    "のテキスト検出とハイライト表示は自動的に停止します。",
    "当处于排除列表中的应用在前台运行时，Lumivane 的文字检测与高亮界面将自动暂停。",
    "Wenn eine App dieser Liste im Vordergrund ist, pausiert Lumivane automatisch."};
const L10n::Texts kAddRunning{"실행 중인 앱 추가", "Add Running App…", "実行中のアプリを追加…",
                              "添加当前运行的应用…", "Laufende App hinzufügen…"};
const L10n::Texts kBrowse{"앱 선택...", "Browse Other Apps…", "その他のアプリを選択…",
                          "浏览其他应用…", "Andere App auswählen…"};
const L10n::Texts kEmpty{"제외한 앱이 없습니다.", "No excluded apps.",
                         "除外されたアプリはありません。", "暂无排除的应用。",
                         "Keine ausgenommenen Apps."};
const L10n::Texts kUnknownApp{"알 수 없는 앱", "Unknown App", "不明なアプリ", "未知应用",
                              "Unbekannte App"};

// Shared by the list and its rows, so that both have the same background and the rows blend into
// the list.
Color windowBackground() {
    return Color::named(ui::NamedColor::windowBackground);
}

}  // namespace

// Replaces the working copy entirely. A preference that was never stored counts as an empty list,
// which body shows as the placeholder.
void ExcludedAppsTabContent::loadExcludedApps() {
    excludedBundleIDs = platform::defaults()
                            .stringArrayForKey(DefaultsKey::excludedAppBundleIDs)
                            .value_or(std::vector<std::string>{});
}

// Writes the complete list each time, in its current order. After the last entry is removed this
// stores an empty array; the key itself is not deleted.
void ExcludedAppsTabContent::store() {
    platform::PropertyValue::Array array;
    for (const auto& id : excludedBundleIDs)
        array.emplace_back(id);
    platform::defaults().set(DefaultsKey::excludedAppBundleIDs, std::move(array));
}

// Identifiers are compared exactly, including case. A duplicate returns before the write, so
// choosing a listed application again neither moves it nor touches the preferences.
void ExcludedAppsTabContent::addApp(const std::string& bundleID) {
    if (std::find(excludedBundleIDs.begin(), excludedBundleIDs.end(), bundleID) !=
        excludedBundleIDs.end())
        return;
    excludedBundleIDs.push_back(bundleID);
    store();
}

// The argument must not refer to an element of excludedBundleIDs: std::erase shifts elements while
// it still compares against it. The row callback in body holds its own copy of the identifier for
// this reason. All equal entries go, so a duplicate from the stored list disappears too.
void ExcludedAppsTabContent::removeApp(const std::string& bundleID) {
    std::erase(excludedBundleIDs, bundleID);
    store();
}

std::vector<platform::RunningApplication> ExcludedAppsTabContent::runningApps() {
    // May be empty, for instance when the program does not run from a bundle; then no application
    // is filtered out as this one.
    const auto own = platform::application().bundleIdentifier();
    std::vector<platform::RunningApplication> apps;
    for (auto& app : platform::workspace().runningApplications()) {
        // The regular policy is that of ordinary applications with a Dock icon. Menu bar helpers
        // and background agents have other policies and would only clutter the menu.
        if (app.activationPolicy != platform::ActivationPolicy::regular) continue;
        // The exclusion list is made of identifiers, so an application without one could not be
        // added.
        if (!app.bundleIdentifier) continue;
        if (own && *app.bundleIdentifier == *own) continue;
        apps.push_back(std::move(app));
    }
    // By name in plain code-point order once canonically composed, so a name typed with a
    // combining accent sorts with its composed twin; equal names keep the system's order.
    auto& text = platform::text();
    // UTF-8 bytes compare in code-point order.
    std::vector<std::pair<std::string, platform::RunningApplication>> keyed;
    // The sort key is computed once for each application and kept beside it, which saves composing
    // both names again in every comparison.
    for (auto& app : apps)
        keyed.emplace_back(toUtf8(text.canonicallyComposed(toUtf16(app.localizedName))),
                           std::move(app));
    // The comparison looks at the key alone, and stability keeps equal names in their earlier
    // order. Upper case sorts before lower case: "Zoom" comes before "app", because Z is 0x5A and
    // a is 0x61.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The elements left here were moved from, so they are dropped before the sorted ones are moved
    // back in.
    apps.clear();
    for (auto& [key, app] : keyed)
        apps.push_back(std::move(app));
    return apps;
}

// Each way out before addApp leaves the list unchanged and shows no message.
void ExcludedAppsTabContent::chooseCustomApp() {
    platform::OpenPanelOptions options;
    options.applicationsOnly = true;
    options.directory = "/Applications";
    options.allowsMultipleSelection = false;
    // An application bundle is a directory on disk, but the open panel treats it as a file. Files
    // must therefore be allowed, and plain folders can stay excluded.
    options.canChooseDirectories = false;
    options.canChooseFiles = true;
    const auto result = platform::windows().runOpenPanel(options);
    // A cancelled panel ends here, as does a result without a location.
    if (!result.ok || !result.url) return;
    // The chosen bundle may carry no identifier, and then there is nothing that could be stored.
    const auto id = platform::workspace().bundleIdentifier(*result.url);
    if (!id) return;
    addApp(*id);
}

ui::View ExcludedAppsTabContent::body() {
    const auto self = shared_from_this();
    const AppLanguage lang = language;
    std::vector<ui::MenuEntry> entries;
    // The running applications are read while the page is being built, so the menu shows those
    // found at that moment.
    for (const auto& app : runningApps()) {
        // Falls back step by step, so that an entry has a visible title: an application with an
        // empty name is listed under its bundle identifier.
        std::string title = !app.localizedName.empty() ? app.localizedName
                            : app.bundleIdentifier     ? *app.bundleIdentifier
                                                       : L10n::pick(kUnknownApp, lang);
        // Copied, because the menu action runs long after this loop and its app are gone.
        const auto id = app.bundleIdentifier;
        entries.push_back({std::move(title), false,
                           [self, id] {
                               if (id) self->addApp(*id);
                           },
                           app.bundleURL});
    }
    const std::string addTitle = L10n::pick(kAddRunning, lang);
    // The label is built from the hover state it is handed, possibly many times after body has
    // returned, so it captures the title by value. Hovering raises the background opacity from
    // 0.04 to 0.09, and the change between 0 and 1 in the last modifier drives the 0.12 second
    // fade.
    const ui::View addMenu = ui::menu(std::move(entries), [addTitle](const ui::Interaction& i) {
        return ui::hstack(ui::VAlign::center, 5,
                          {ui::text(addTitle).font(Font::system(12, FontWeight::medium)),
                           ui::symbol("chevron.down")
                               .font(Font::system(8.5, FontWeight::semibold))
                               .foregroundColor(i.hovered ? Color::primary() : Color::secondary())})
            .padding(ui::Insets::hv(10, 5))
            .background(
                ui::roundedRectangle(6, Color::primary().withOpacity(i.hovered ? 0.09 : 0.04)))
            .foregroundColor(Color::primary())
            .animation(ui::Animation::easeInOut(0.12), i.hovered ? 1 : 0);
    });

    ui::View list;
    if (excludedBundleIDs.empty()) {
        list = ui::hstack(ui::VAlign::center, 8,
                          {ui::spacer(),
                           ui::vstack(ui::HAlign::center, 6,
                                      {ui::symbol("checkmark.shield")
                                           .font(Font::system(24))
                                           .foregroundColor(Color::secondary().withOpacity(0.7)),
                                       ui::text(L10n::pick(kEmpty, lang))
                                           .font(Font::caption())
                                           .foregroundColor(Color::secondary())})
                               .padding(ui::Insets::vertical(14)),
                           ui::spacer()});
    } else {
        std::vector<ui::View> rows;
        // The bundle identifier also serves as the row's identity, so when one entry is removed
        // the other rows are still recognised as the same ones.
        for (const auto& id : excludedBundleIDs)
            rows.push_back(ExcludedAppRow{id, [self, id] { self->removeApp(id); }}.body().id(id));
        // Clipping comes last, so the rows' backgrounds are cut to the same rounded corners of
        // radius 8 that the border follows.
        list = ui::vstack(ui::HAlign::center, 6, std::move(rows))
                   .padding(8)
                   .background(windowBackground())
                   .overlay(
                       ui::roundedRectangle(8, std::nullopt, Color::primary().withOpacity(0.07), 1))
                   .clipRounded(8);
    }

    return ui::vstack(
               ui::HAlign::leading, 24,
               {FormGroup(
                   L10n::pick(kTitle, lang), 12,
                   ui::vstack(ui::HAlign::leading, 10,
                              {ui::text(L10n::pick(kDescription, lang))
                                   .font(Font::caption())
                                   .foregroundColor(Color::secondary())
                                   .lineSpacing(2),
                               ui::hstack(ui::VAlign::center, 10,
                                          {addMenu,
                                           SubtleHoverButton(L10n::pick(kBrowse, lang),
                                                             [self] { self->chooseCustomApp(); }),
                                           ui::spacer()}),
                               ui::divider(), list}))})
        .onAppear([self] { self->loadExcludedApps(); });
}

// An application that is no longer installed stays in the list under its raw identifier, so the
// user can still recognise and remove it. If the system finds the application but has no display
// name, the file name without its extension is used: "/Applications/Example.app" gives "Example".
std::pair<std::string, std::optional<std::filesystem::path>> ExcludedAppRow::appInfo() const {
    auto& workspace = platform::workspace();
    const auto url = workspace.urlForApplication(bundleID);
    if (!url) return {bundleID, std::nullopt};
    auto name = workspace.localizedName(*url);
    if (!name) name = url->stem().string();
    return {*name, url};
}

ui::View ExcludedAppRow::body() const {
    const auto [name, url] = appInfo();
    // Both kinds of icon get the same 22 by 22 frame, so the names line up whether or not the
    // application was found.
    const ui::View icon = url ? ui::fileIcon(*url).frame(22, 22)
                              : ui::symbol("app.dashed")
                                    .font(Font::system(16))
                                    .foregroundColor(Color::secondary())
                                    .frame(22, 22);
    // The button needs its own copy of the callback: the page creates the row as a temporary that
    // is destroyed once this view has been built, so capturing this would leave a dangling
    // pointer.
    const auto remove = onRemove;
    return ui::hstack(
               ui::VAlign::center, 10,
               {icon,
                ui::vstack(ui::HAlign::leading, 1,
                           // One line: a long identifier is cut at its end, inside the row.
                           {ui::text(name)
                                .font(Font::system(12.5, FontWeight::medium))
                                .foregroundColor(Color::primary())
                                .lineLimit(1)}),
                ui::spacer(),
                ui::button(
                    [remove] {
                        // Calling an empty std::function throws std::bad_function_call, so a row
                        // without a callback ignores the click.
                        if (remove) remove();
                    },
                    [](const ui::Interaction&) {
                        return ui::symbol("minus.circle.fill")
                            .foregroundColor(Color::named(ui::NamedColor::red).withOpacity(0.8));
                    })})
        .padding(ui::Insets::hv(10, 6))
        .background(windowBackground())
        .clipRounded(6);
}

}  // namespace lv

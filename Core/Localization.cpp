/*
 * Chooses the interface language and supplies the texts that differ by language. The stored code
 * decides when it names a language, and the system's first preferred language otherwise. The text
 * functions take the language as an argument and read no settings, so a caller can pass in the
 * result of current() or a language of its own choice.
 */
#include "Core/Localization.hpp"

#include <vector>

#include "Core/PreferencesManager.hpp"
#include "Platform/Platform.hpp"

namespace lv::L10n {

namespace {

AppLanguage systemLanguage() {
    const std::vector<std::string> languages = platform::defaults().preferredLanguages();
    // With no preferred language the view is empty, matches no prefix below and gives English.
    // Otherwise it points into `languages`, which has to stay alive while the view is used.
    const std::string_view first = languages.empty() ? std::string_view() : languages.front();
    // Every Chinese variant, Traditional included, gets the Simplified Chinese interface.
    if (first.starts_with("ko")) return AppLanguage::korean;
    if (first.starts_with("ja")) return AppLanguage::japanese;
    if (first.starts_with("zh")) return AppLanguage::simplifiedChinese;
    if (first.starts_with("de")) return AppLanguage::german;
    return AppLanguage::english;
}

}  // namespace

AppLanguage current() {
    if (auto stored = platform::defaults().stringForKey(DefaultsKey::appLanguage))
        if (auto language = appLanguageFromRawValue(*stored)) return *language;
    return systemLanguage();
}

std::string pillCollected(std::int64_t count, AppLanguage lang) {
    const std::string n = std::to_string(count);
    switch (lang) {
        case AppLanguage::korean:
            return n + "개 복사됨";
        case AppLanguage::english:
            return n + " Copied";
        case AppLanguage::japanese:
            return n + "件コピー";
        case AppLanguage::simplifiedChinese:
            return "已复制 " + n + " 条";
        case AppLanguage::german:
            return n + " kopiert";
    }
    // Reached only by a value outside the enumeration; it falls back to English, as pick does.
    return n + " Copied";
}

std::string tabTitle(SettingsTab tab, AppLanguage lang) {
    switch (tab) {
        case SettingsTab::general:
            return pick({"일반", "General", "一般", "通用", "Allgemein"}, lang);
        case SettingsTab::shortcuts:
            return pick({"단축키", "Shortcuts", "ショートカット", "快捷键", "Kurzbefehle"}, lang);
        case SettingsTab::appearance:
            return pick({"알림 및 소리", "Feedback & Sound", "通知とサウンド", "通知与声音",
                         "Feedback & Ton"},
                        lang);
        case SettingsTab::excluded:
            return pick(
                {"제외할 앱", "Excluded Apps", "除外アプリ", "排除的应用", "Ausgenommene Apps"},
                lang);
        case SettingsTab::accessibility:
            return pick(
                {"권한", "Accessibility", "アクセシビリティ", "辅助功能", "Bedienungshilfen"},
                lang);
        case SettingsTab::about:
            return pick({"정보", "About", "情報", "关于", "Über"}, lang);
    }
    // A value that names no page gets an empty title.
    return {};
}

}  // namespace lv::L10n

/*
 * Builds the content of the settings window: a sidebar of page names, a divider, and the selected
 * page in a scroll view. body() works out the language once and passes it down through sidebar(),
 * detail() and page(), so one drawing uses one language throughout. A click in the sidebar only
 * changes selectedTab; the next drawing reads it to mark the item and to let page() create or
 * reuse the object behind the page. That object is held in a member while its page stays selected,
 * and is released by the first page() call after another one is chosen.
 */
#include "UI/Views/SettingsView.hpp"

#include <cmath>

#include "Core/PreferencesManager.hpp"
#include "UI/Views/Settings/AboutTabContent.hpp"
#include "UI/Views/Settings/AccessibilityTabContent.hpp"
#include "UI/Views/Settings/AppearanceTabContent.hpp"
#include "UI/Views/Settings/ExcludedAppsTabContent.hpp"
#include "UI/Views/Settings/GeneralTabContent.hpp"
#include "UI/Views/Settings/SettingsComponents.hpp"
#include "UI/Views/Settings/ShortcutsTabContent.hpp"

namespace lv {

namespace ui = platform::ui;
using platform::FontWeight;
using ui::Color;
using ui::Font;

namespace {

const L10n::Texts kGeneralHeader{"일반", "GENERAL", "一般", "通用", "ALLGEMEIN"};
const L10n::Texts kAboutHeader{"정보", "ABOUT", "アプリ情報", "关于", "ÜBER"};

const char* symbolName(SettingsTab tab) {
    // With a case for each page and no default, a compiler can warn when a page is added without a
    // symbol. The return after the switch serves only values outside the enumeration.
    switch (tab) {
        case SettingsTab::general:
            return "gearshape";
        case SettingsTab::shortcuts:
            return "command";
        case SettingsTab::appearance:
            return "bell";
        case SettingsTab::excluded:
            return "xmark.circle";
        case SettingsTab::accessibility:
            return "hand.raised";
        case SettingsTab::about:
            return "info.circle";
    }
    return "gearshape";
}

Color controlBackground() {
    return Color::named(ui::NamedColor::controlBackground);
}

}  // namespace

// languageDefault counts only while no language is stored; once one has been chosen, the stored
// code is used.
SettingsView::SettingsView(SettingsTab tab, std::string languageDefault)
    : selectedTab(tab),
      appLanguageRaw(ui::storedString(DefaultsKey::appLanguage, std::move(languageDefault))) {}

SettingsView::~SettingsView() = default;

// A stored code that names no language gives Korean, so the callers never have to deal with a
// missing language.
AppLanguage SettingsView::language() const {
    return appLanguageFromRawValue(appLanguageRaw.get()).value_or(AppLanguage::korean);
}

void SettingsView::select(SettingsTab tab) {
    selectedTab = tab;
}

ui::View SettingsView::body() {
    // Computed at every redraw, so a new "appLanguage" shows everywhere at once.
    const AppLanguage lang = language();
    // The locale is set on the outermost view, so the sidebar and the page both lie within it.
    return frame(sidebar(lang), detail(lang)).locale(std::string(rawValue(lang)));
}

ui::View SettingsView::frame(ui::View sidebar, ui::View detail) {
    // Both halves stretch to the full height so that their backgrounds fill it; the sidebar keeps
    // a fixed width and the page takes the rest. The toggle style set on the outside applies to
    // plain toggles on whichever page is shown.
    return ui::hstack(ui::VAlign::center, 0,
                      {sidebar.frame(sidebarWidth, std::nullopt)
                           .frame(std::nullopt, std::nullopt, std::nullopt, INFINITY,
                                  ui::Alignment::center())
                           .background(controlBackground()),
                       ui::divider(),
                       detail
                           .frame(std::nullopt, INFINITY, std::nullopt, INFINITY,
                                  ui::Alignment::topLeading())
                           .background(controlBackground())})
        .toggleStyle(CompactSwitchStyle)
        .frame(width, height)
        // Under the divider: the window's own control background, in either appearance.
        .background(controlBackground());
}

ui::View SettingsView::sidebar(AppLanguage lang) {
    const auto header = [lang](const L10n::Texts& texts) {
        return ui::text(L10n::pick(texts, lang))
            .font(Font::caption().weighted(FontWeight::medium))
            .foregroundColor(Color::secondary())
            .padding(ui::Insets{0, 16, 4, 16});
    };
    const auto section = [](std::vector<ui::View> items) {
        return ui::vstack(ui::HAlign::leading, 2, std::move(items));
    };
    // The middle section has no header and is set off by the 16 pt gap alone. The last spacer
    // takes up the remaining height and keeps the sections at the top. A page added to SettingsTab
    // does not appear until it is listed here.
    return ui::vstack(ui::HAlign::leading, 16,
                      {section({header(kGeneralHeader), sidebarItem(SettingsTab::general, lang),
                                sidebarItem(SettingsTab::shortcuts, lang),
                                sidebarItem(SettingsTab::appearance, lang)}),
                       section({sidebarItem(SettingsTab::excluded, lang),
                                sidebarItem(SettingsTab::accessibility, lang)}),
                       section({header(kAboutHeader), sidebarItem(SettingsTab::about, lang)}),
                       ui::spacer()})
        .padding(ui::Insets::vertical(16));
}

ui::View SettingsView::sidebarItem(SettingsTab tab, AppLanguage lang) {
    const bool selected = selectedTab == tab;
    // The click action may outlive this object, and a strong pointer in it could keep the view
    // alive through its own buttons. With a weak one, a click after the view is gone does nothing.
    // weak_from_this() is empty unless a shared_ptr owns the object, so the view has to be created
    // as a shared one for the sidebar to respond.
    const std::weak_ptr<SettingsView> weak = weak_from_this();
    const std::string title = L10n::tabTitle(tab, lang);
    // Hover is tracked outside the button, over its margins too.
    return ui::interactive([=](const ui::Interaction& hover) {
        return ui::button(
                   [weak, tab] {
                       if (auto view = weak.lock()) view->select(tab);
                   },
                   [=](const ui::Interaction&) {
                       // Selected is tested before hovered, so the current page's item keeps its
                       // accent fill when the pointer passes over it.
                       const Color fill = selected        ? Color::accent().withOpacity(0.12)
                                          : hover.hovered ? Color::primary().withOpacity(0.05)
                                                          : Color::clear();
                       return ui::hstack(
                                  ui::VAlign::center, 10,
                                  {ui::symbol(symbolName(tab))
                                       .font(Font::system(15))
                                       .foregroundColor(selected ? Color::accent()
                                                                 : Color::secondary())
                                       .frame(22, std::nullopt),
                                   ui::text(title)
                                       .font(Font::system(
                                           13, selected ? FontWeight::medium : FontWeight::regular))
                                       .foregroundColor(selected ? Color::accent()
                                                                 : Color::primary())
                                       .lineLimit(1),
                                   ui::spacer()})
                           .padding(ui::Insets::horizontal(12))
                           .frame(std::nullopt, 34)
                           .background(ui::roundedRectangle(7, fill));
                   })
            .padding(ui::Insets::horizontal(8))
            .animation(ui::Animation::easeInOut(0.12), hover.hovered ? 1 : 0)
            .animation(ui::Animation::easeInOut(0.12), selected ? 1 : 0);
    });
}

ui::View SettingsView::detail(AppLanguage lang) {
    const SettingsTab tab = selectedTab;
    // The raw value is the identity because it is the same in every language, unlike the title.
    // Changing the language on the General page thus gives a new title but still the same scroll
    // view, which keeps its position.
    return detailPane(L10n::tabTitle(tab, lang), page(lang), std::string(rawValue(tab)));
}

ui::View SettingsView::detailPane(const std::string& title, ui::View page,
                                  const std::string& identity) {
    // The title and the divider stand outside the scroll view, so they stay in place while the
    // page scrolls.
    return ui::vstack(
        ui::HAlign::leading, 0,
        {ui::text(title)
             .font(Font::title2().weighted(FontWeight::semibold))
             .foregroundColor(Color::primary())
             .maxWidth(ui::Alignment::leading())
             .padding(ui::Insets{16, 24, 12, 24}),
         ui::divider(),
         // Another page is another scroll view: it starts at the top, with fresh state.
         ui::scrollView(ui::vstack(ui::HAlign::leading, 24, {page})
                            .padding(24)
                            .maxWidth(ui::Alignment::leading()))
             .id(identity)});
}

ui::View SettingsView::page(AppLanguage lang) {
    // Only the selected page keeps state; the others start afresh when selected again.
    const SettingsTab tab = selectedTab;
    // After these six lines only the selected page's pointer can still be set. A new page needs
    // its own line here as well as a case below, or its old state would still be there on return.
    if (tab != SettingsTab::general) general_.reset();
    if (tab != SettingsTab::shortcuts) shortcuts_.reset();
    if (tab != SettingsTab::appearance) appearance_.reset();
    if (tab != SettingsTab::excluded) excluded_.reset();
    if (tab != SettingsTab::accessibility) accessibility_.reset();
    if (tab != SettingsTab::about) about_.reset();
    switch (tab) {
        case SettingsTab::general:
            // The object is created at the first drawing and reused at later ones, which keeps
            // what the page holds between redraws. The language is assigned each time because a
            // reused object may have been built under another one. The other cases work the same
            // way.
            if (!general_) general_ = std::make_shared<GeneralTabContent>(lang);
            general_->language = lang;
            return general_->body();
        case SettingsTab::shortcuts:
            if (!shortcuts_) shortcuts_ = std::make_shared<ShortcutsTabContent>(lang);
            shortcuts_->language = lang;
            return shortcuts_->body();
        case SettingsTab::appearance:
            if (!appearance_) appearance_ = std::make_shared<AppearanceTabContent>(lang);
            appearance_->language = lang;
            return appearance_->body();
        case SettingsTab::excluded:
            if (!excluded_) excluded_ = std::make_shared<ExcludedAppsTabContent>(lang);
            excluded_->language = lang;
            return excluded_->body();
        case SettingsTab::accessibility:
            if (!accessibility_) accessibility_ = std::make_shared<AccessibilityTabContent>(lang);
            accessibility_->language = lang;
            return accessibility_->body();
        case SettingsTab::about:
            if (!about_) about_ = std::make_shared<AboutTabContent>(lang);
            about_->language = lang;
            return about_->body();
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return ui::empty();
}

}  // namespace lv

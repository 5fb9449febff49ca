/*
 * Builds the About page as a declarative view tree from the current language and the
 * copy-confirmation flag. The localized tables supply the wording, and body reads the state once
 * and assembles the header, the mail link and the copy button from it. Pressing the button runs
 * copyEmail, which writes the address to the pasteboard, raises the flag and schedules its reset.
 * The flag is thus the only link between the action and the button's look. The page must be owned
 * by a shared_ptr, because both methods call shared_from_this.
 */
#include "UI/Views/Settings/AboutTabContent.hpp"

#include "Platform/Platform.hpp"
#include "UI/Views/Settings/SettingsComponents.hpp"

namespace lv {

using platform::FontWeight;
using ui::Color;
using ui::Font;

namespace {

// The entries in these tables are positional: Korean, English, Japanese, Chinese, German. A new
// text has to keep that order.
const L10n::Texts kVersion{"버전 1.0.0", "Version 1.0.0", "バージョン 1.0.0", "版本 1.0.0",
                           "Version 1.0.0"};
const L10n::Texts kTagline{"드래그 없이 더 빠르게.", "Copy simply by hovering, without dragging.",
                           "ドラッグ不要、カーソルを置くだけでコピー。",
                           "无需拖拽划词，光标悬停即可复制。",
                           "Kein Ziehen mehr – einfach darüberbewegen und kopieren."};
const L10n::Texts kSupportGroup{"지원 및 피드백", "Support & Feedback", "サポートとフィードバック",
                                "支持与反馈", "Support & Feedback"};
// Neighbouring string literals join into one entry, so a comma added between two pieces of a
// sentence would shift the languages after it by one place.
const L10n::Texts kThanks{
    "Lumivane를 사용해 주셔서 감사합니다.\n버그 제보나 개선 의견은 언제든 전달하실 수 있습니다.",
    "Thank you for using Lumivane!\nIf you have bug reports or feature ideas, we'd love to hear "
    "from you.",
    "Lumivane をご利用いただきありがとうございます！\n不具合の報告や改善のアイデアがございましたら"
    "、いつでもフィードバックをお寄せください。",
    "感谢您使用 Lumivane！\n如有任何问题反馈或改进建议，欢迎随时与我们联系。",
    "Vielen Dank für die Nutzung von Lumivane!\nBei Fragen, Fehlern oder Feedback kontaktieren "
    "Sie uns gerne jederzeit."};
const L10n::Texts kMailPrefix{"피드백 및 문의: ", "Feedback & Inquiries: ", "お問い合わせ: ",
                              "意见反馈与支持: ", "Support & Anfragen: "};
const L10n::Texts kCopied{"주소가 복사되었습니다.", "Email address copied.",
                          "アドレスをコピーしました。", "邮箱地址已复制。",
                          "E-Mail-Adresse kopiert."};
// This and kCopied are the two titles of the same button, chosen by the confirmation flag.
const L10n::Texts kCopy{"이메일 주소 복사", "Copy email address", "メールアドレスをコピー",
                        "复制邮箱地址", "E-Mail-Adresse kopieren"};

ui::View appIcon() {
    // Looked up at every build: the bundle's picture, else the symbol in the same space.
    if (const auto url = platform::sound().urlForResource("AppIcon", "png");
        url && platform::windows().canLoadImage(*url))
        return ui::imageFile(*url, true).frame(54, 54).clipRounded(12);
    // Reached when the picture is missing and also when it is found but cannot be loaded. The 54 x
    // 54 frame matches the picture's, so the header text does not shift.
    return ui::symbol("cursorarrow.rays")
        .font(Font::system(36))
        .foregroundColor(Color::accent())
        .frame(54, 54);
}

}  // namespace

void AboutTabContent::copyEmail() {
    auto& pasteboard = platform::pasteboard();
    // The old contents have to be cleared before writing, so whatever the user had copied earlier
    // is gone even if the write then fails.
    pasteboard.clearContents();
    // Takes the result of the write, so a failed copy shows no confirmation.
    emailCopied = pasteboard.setString(kSupportEmail);
    // An earlier press's reset is not cancelled: the confirmation ends 2 s after the first.
    const std::weak_ptr<AboutTabContent> weak = shared_from_this();
    // The weak pointer keeps a waiting reset from holding a closed page in memory. With presses at
    // 0 s and 1.5 s, the confirmation ends at 2 s, and the second reset at 3.5 s changes nothing
    // unless the button was pressed again in between.
    platform::dispatch().mainQueue().asyncAfter(copiedConfirmationSeconds, [weak] {
        if (auto page = weak.lock()) page->emailCopied = false;
    });
}

ui::View AboutTabContent::body() {
    const auto self = shared_from_this();
    const AppLanguage lang = language;
    // Read once so that the title, symbol and colours of this build agree; a later change of the
    // flag shows when body runs again.
    const bool copied = emailCopied;
    const ui::View header =
        ui::hstack(ui::VAlign::center, 16,
                   {appIcon(),
                    ui::vstack(ui::HAlign::leading, 2,
                               {ui::text("Lumivane").font(Font::system(16, FontWeight::semibold)),
                                ui::text(L10n::pick(kVersion, lang)).font(Font::caption()),
                                ui::text(L10n::pick(kTagline, lang))
                                    .font(Font::caption2())
                                    .foregroundColor(Color::secondary())})})
            .padding(ui::Insets{0, 0, 2, 0});
    // The link target and the visible text use the same constant, so the address shown is the one
    // that opens in the mail program.
    const ui::View mailRow =
        ui::hstack(
            ui::VAlign::center, 6,
            {ui::symbol("envelope.fill").font(Font::system(12)).foregroundColor(Color::accent()),
             ui::link(std::string("mailto:") + kSupportEmail,
                      ui::text(L10n::pick(kMailPrefix, lang) + kSupportEmail)
                          .font(Font::caption())
                          .foregroundColor(Color::primary()))})
            .padding(ui::Insets{2, 0, 0, 0});
    const std::string copyTitle = L10n::pick(copied ? kCopied : kCopy, lang);
    const ui::View copyButton = ui::button(
        [self] { self->copyEmail(); },
        [copied, copyTitle](const ui::Interaction& i) {
            const Color green = Color::named(ui::NamedColor::green);
            // The confirmed state ignores hovering and keeps a 12% green fill; otherwise the fill
            // rises from 4% to 9% under the pointer.
            const Color fill = copied ? green.withOpacity(0.12)
                                      : Color::primary().withOpacity(i.hovered ? 0.09 : 0.04);
            // The two animations watch separate 0 or 1 values, so hovering fades over 0.12 s and
            // the change to or from the confirmation over 0.15 s.
            return ui::hstack(ui::VAlign::center, 6,
                              {ui::symbol(copied ? "checkmark" : "doc.on.doc")
                                   .font(Font::system(11, FontWeight::medium)),
                               ui::text(copyTitle).font(Font::system(12, FontWeight::medium))})
                .padding(ui::Insets::hv(10, 5))
                .background(ui::roundedRectangle(6, fill))
                .foregroundColor(copied ? green : Color::primary())
                .animation(ui::Animation::easeInOut(0.12), i.hovered ? 1 : 0)
                .animation(ui::Animation::easeInOut(0.15), copied ? 1 : 0);
        });
    return ui::vstack(ui::HAlign::leading, 24,
                      {header, ui::divider(),
                       FormGroup(L10n::pick(kSupportGroup, lang), 12,
                                 ui::vstack(ui::HAlign::leading, 10,
                                            {ui::text(L10n::pick(kThanks, lang))
                                                 .font(Font::caption())
                                                 .foregroundColor(Color::secondary())
                                                 .lineSpacing(2),
                                             mailRow, copyButton}))});
}

}  // namespace lv

/*
 * Builds the settings page that shows whether the Accessibility and Screen Recording permissions
 * are granted, with a button for each. The constructor takes a first reading, and body turns the
 * two flags into icons, texts and button labels. While the page shows, a repeating timer calls
 * recheck, so the flags follow what the system reports after the user has been to System Settings.
 * The timer belongs to the page: it starts when the page appears and is stopped when the page
 * disappears.
 */
#include "UI/Views/Settings/AccessibilityTabContent.hpp"

#include "Platform/Platform.hpp"
#include "UI/Views/Settings/SettingsComponents.hpp"

namespace lv {

using platform::FontWeight;
using ui::Color;
using ui::Font;

namespace {

// The entries run Korean, English, Japanese, Chinese, German, here and in the texts below, and
// L10n::pick takes the one for the page's language. Position alone tells the language, so a
// translation put in the wrong place is shown to the wrong readers.
const L10n::Texts kAxGroup{"손쉬운 사용", "Accessibility Permission (Required)",
                           "アクセシビリティ権限 (必須)", "辅助功能权限 (必选)",
                           "Bedienungshilfen-Berechtigung (Erforderlich)"};
const L10n::Texts kAxGranted{"손쉬운 사용 권한이 허용되었습니다.",
                             "Accessibility permission granted.",
                             "アクセシビリティ権限が許可されています。", "辅助功能权限已授予。",
                             "Bedienungshilfen-Berechtigung erteilt."};
const L10n::Texts kAxMissing{"손쉬운 사용 권한이 필요합니다.", "Accessibility permission required.",
                             "アクセシビリティ権限が必要です。", "需要辅助功能权限。",
                             "Bedienungshilfen-Berechtigung erforderlich."};
const L10n::Texts kAxGrantedDetail{
    "커서 아래의 텍스트를 인식하고 Lumivane 기능을 사용할 수 있습니다.",
    "Automatic text selection and copying are working properly.",
    "テキスト自動選択およびコピー機能が正常に動作しています。",
    "文本自动感知与快捷复制功能已正常运作。",
    "Automatische Texterkennung und Kopierfunktionen sind aktiv."};
const L10n::Texts kAxMissingDetail{
    "커서 아래의 텍스트를 인식하고 Lumivane 기능을 사용하려면 손쉬운 사용 권한이 필요합니다.",
    "Permission is required to detect text under the mouse cursor.",
    "画面上のカーソル位置にあるテキストを検出するには、システム設定で許可が必要です。",
    "为了感知光标所在位置的文本结构，需要在系统设置中授予辅助功能权限。",
    "Berechtigung ist erforderlich, um Text unter dem Mauszeiger zu erkennen."};
const L10n::Texts kOpenSettings{"시스템 설정 열기", "Open System Settings", "システム設定を開く",
                                "打开系统设置", "Systemeinstellungen öffnen"};
const L10n::Texts kScreenGroup{"화면 기록", "Screen Recording Permission (For On-Device OCR)",
                               "画面収録権限 (オンデバイスOCR用)", "屏幕录制权限 (端侧 OCR 专用)",
                               "Bildschirmaufnahme (Für On-Device-OCR)"};
const L10n::Texts kScreenNote{
    "Capture to Text에서 화면 속 텍스트를 인식하려면 화면 기록 권한이 필요합니다.",
    "Screen Recording is only needed for OCR. You can copy accessible text without it.",
    "画面収録はOCRにのみ必要です。許可しなくてもアクセシビリティで読めるテキストはコピーできます。",
    "屏幕录制仅用于OCR。无需此权限也能复制辅助功能可读取的文本。",
    "Bildschirmaufnahme ist nur für OCR nötig. Zugänglicher Text lässt sich auch ohne diese "
    "Berechtigung kopieren."};
const L10n::Texts kScreenGranted{"화면 기록 권한이 허용되었습니다.",
                                 "Screen Recording permission granted.",
                                 "画面収録権限が許可されています。", "屏幕录制权限已授予。",
                                 "Bildschirmaufnahme-Berechtigung erteilt."};
const L10n::Texts kScreenMissing{"화면 기록 권한이 필요합니다.",
                                 "Screen Recording permission required.",
                                 "画面収録権限が必要です。", "需要屏幕录制权限。",
                                 "Bildschirmaufnahme-Berechtigung erforderlich."};
const L10n::Texts kScreenGrantedDetail{
    "이미지, PDF, 영상 등 화면에 보이는 텍스트를 인식할 수 있습니다.",
    "Text in images, scanned PDFs, and video subtitles can now be detected.",
    "画像、スキャンPDF、動画字幕内のテキストを瞬時に認識できます。",
    "可以即时识别并提取图片、扫描件与视频字幕中的文字。",
    "Text in Bildern, gescannten PDFs und Untertiteln kann erkannt werden."};
const L10n::Texts kScreenMissingDetail{
    "이미지, PDF, 영상 등 화면에 보이는 텍스트를 인식할 수 있습니다.",
    "Permission is required to capture and recognize text in images and videos.",
    "画像や動画字幕の文字を認識するには、システム設定で画面収録の許可が必要です。",
    "如需识别图片或视频字幕中的文字，需要在系统设置中授予权限。",
    "Berechtigung erforderlich, um Text in Bildern und Videos zu erfassen."};
// This label and the next belong to the same button and the same action: requestScreenRecording
// runs whether the permission is granted or not. In Korean both labels read alike, so there the
// icon and the title carry the difference.
const L10n::Texts kCheckSettings{"시스템 설정 열기", "Check Settings", "設定を確認", "查看设置",
                                 "Einstellungen prüfen"};
const L10n::Texts kRequest{"시스템 설정 열기", "Request Permission", "権限をリクエスト", "请求权限",
                           "Berechtigung anfordern"};
const L10n::Texts kPrivacyGroup{"개인정보 보호", "Privacy Guarantee", "プライバシー保護",
                                "隐私安全保证", "Datenschutzgarantie"};
const L10n::Texts kPrivacy{
    "Lumivane의 텍스트 선택 및 OCR 처리는 Mac에서 수행됩니다. 텍스트 내용은 클라우드 처리를 위해 "
    "업로드되지 않습니다.",
    "Lumivane is a 100% local, on-device utility. Accessibility and Vision APIs are used solely to "
    "locate text under your mouse. No screen data or text is ever recorded or sent to any server.",
    "Lumivane は 100% ローカルのオンデバイスユーティリティです。カーソル位置のテキスト境界の検出の"
    "みに API を使用し、画面や文字を外部ネットワークへ送信することは一切ありません。",
    "Lumivane 是一款 100% 本地端侧运行的原生工具。仅使用辅助功能与 Vision "
    "API 感知光标下的文字结构，绝不会将任何屏幕画面或文字上传至外部服务器。",
    "Lumivane läuft zu 100 % lokal auf Ihrem Gerät. APIs werden ausschließlich verwendet, um Text "
    "unter dem Mauszeiger zu erfassen. Es werden keine Daten an Server übertragen."};

// The part after the question mark names the list within the privacy settings, so the user lands
// on the right permission instead of having to search for it.
constexpr const char* kAccessibilityPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
constexpr const char* kScreenCapturePane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

// The granted flag decides the symbol and its colour: a green check mark or an orange triangle.
// The wording comes from the caller, which must choose title and detail by the same flag, or icon
// and text would contradict each other. The action is taken by value and moved on to the button,
// which keeps it after this call returns.
ui::View permissionRow(bool granted, const std::string& title, const std::string& detail,
                       const std::string& buttonTitle, std::function<void()> action) {
    return ui::hstack(
               ui::VAlign::center, 12,
               {ui::symbol(granted ? "checkmark.circle.fill" : "exclamationmark.triangle.fill")
                    .font(Font::system(24))
                    .foregroundColor(
                        Color::named(granted ? ui::NamedColor::green : ui::NamedColor::orange)),
                ui::vstack(
                    ui::HAlign::leading, 2,
                    {ui::text(title)
                         .font(Font::system(13, FontWeight::medium))
                         .foregroundColor(Color::primary()),
                     ui::text(detail).font(Font::caption()).foregroundColor(Color::secondary())}),
                ui::spacer(16), SubtleHoverButton(buttonTitle, std::move(action))})
        .frame(std::nullopt, std::nullopt, 56, std::nullopt, ui::Alignment::center());
}

}  // namespace

// Reading both permissions here means that body has real values on its first run and does not open
// with a warning for a permission that is already granted.
AccessibilityTabContent::AccessibilityTabContent(AppLanguage lang)
    : language(lang),
      isTrusted(platform::accessibility().isProcessTrusted(false)),
      hasScreenCapture(platform::permissions().preflightScreenCaptureAccess()) {}

// Runs once when the page appears and then on each timer tick, so it must stay cheap. It passes
// false, as the constructor does; the call with true is kept for openAccessibilitySettings, which
// answers a click.
void AccessibilityTabContent::recheck() {
    isTrusted = platform::accessibility().isProcessTrusted(false);
    hasScreenCapture = platform::permissions().preflightScreenCaptureAccess();
}

// The result of the check is dropped and isTrusted stays as it was, since the user still has to
// act in System Settings. The next timer tick, at most about 0.8 seconds later while the page
// shows, picks up the change.
void AccessibilityTabContent::openAccessibilitySettings() {
    platform::accessibility().isProcessTrusted(true);
    platform::workspace().openURL(kAccessibilityPane);
}

// The request goes first, so that the reading after it can already reflect its outcome. The
// settings pane opens whatever that outcome is, because the same button also serves a permission
// that is already granted.
void AccessibilityTabContent::requestScreenRecording() {
    platform::permissions().requestScreenCaptureAccess();
    hasScreenCapture = platform::permissions().preflightScreenCaptureAccess();
    platform::workspace().openURL(kScreenCapturePane);
}

ui::View AccessibilityTabContent::body() {
    // The page must already be owned by a shared_ptr when body is called; otherwise
    // shared_from_this throws std::bad_weak_ptr. The button actions hold this strong reference,
    // which keeps the page alive for as long as the view holds them.
    const auto self = shared_from_this();
    // The timer callback takes this weak reference instead. The page owns the timer, so a strong
    // one there would form a ring, page to timer to callback to page, that keeps the page alive
    // until the timer is dropped.
    const std::weak_ptr<AccessibilityTabContent> weak = self;
    const AppLanguage lang = language;
    // Each flag is copied once, so the icon, title, detail and button label of a row all describe
    // the same reading.
    const bool trusted = isTrusted, screen = hasScreenCapture;
    return ui::vstack(
               ui::HAlign::leading, 24,
               {FormGroup(
                    L10n::pick(kAxGroup, lang), 6,
                    permissionRow(trusted, L10n::pick(trusted ? kAxGranted : kAxMissing, lang),
                                  L10n::pick(trusted ? kAxGrantedDetail : kAxMissingDetail, lang),
                                  L10n::pick(kOpenSettings, lang),
                                  [self] { self->openAccessibilitySettings(); })),
                FormGroup(
                    L10n::pick(kScreenGroup, lang), 6,
                    ui::vstack(
                        ui::HAlign::leading, 8,
                        {ui::text(L10n::pick(kScreenNote, lang))
                             .font(Font::caption())
                             .foregroundColor(Color::secondary())
                             .fixedSize(false, true),
                         ui::divider(),
                         permissionRow(
                             screen, L10n::pick(screen ? kScreenGranted : kScreenMissing, lang),
                             L10n::pick(screen ? kScreenGrantedDetail : kScreenMissingDetail, lang),
                             L10n::pick(screen ? kCheckSettings : kRequest, lang),
                             [self] { self->requestScreenRecording(); })})),
                FormGroup(L10n::pick(kPrivacyGroup, lang), 12,
                          ui::hstack(ui::VAlign::top, 10,
                                     {ui::symbol("lock.shield")
                                          .font(Font::system(16))
                                          .foregroundColor(Color::secondary()),
                                      ui::text(L10n::pick(kPrivacy, lang))
                                          .font(Font::caption())
                                          .foregroundColor(Color::secondary())
                                          .lineSpacing(2)}))})
        .onAppear([weak] {
            // The view may outlive the page, in which case there is nothing to check and no timer
            // to start.
            auto page = weak.lock();
            if (!page) return;
            // Checks at once, because the timer first fires after a full interval and the page
            // would show an old reading for those 0.8 seconds.
            page->recheck();
            page->timer = platform::dispatch().scheduledTimer(recheckInterval, true, [weak] {
                // The page is locked anew on each tick. If it has gone in the meantime, the tick
                // does nothing.
                if (auto p = weak.lock()) p->recheck();
            });
        })
        // Holds the page: the hook runs after the window let go of it.
        .onDisappear([self] {
            // Invalidating comes before the reset: dropping the page's pointer releases one
            // reference, while invalidate is what stops the ticks. The pointer is null if the page
            // disappears without a timer having been started.
            if (self->timer) self->timer->invalidate();
            self->timer.reset();
        });
}

}  // namespace lv

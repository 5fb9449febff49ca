/*
 * Builds the settings page for on-screen feedback, haptics and sounds. Each control works on a
 * binding to a stored preference, so the switches need no handlers here. The volume slider is the
 * exception: a change also goes through volumeChanged, which makes sure the value is stored and
 * then plays a sample so the user hears the new level. The volume row is part of the page only
 * while sounds are on.
 */
#include "UI/Views/Settings/AppearanceTabContent.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Core/FeedbackManager.hpp"
#include "Core/PreferencesManager.hpp"
#include "Platform/Platform.hpp"
#include "UI/Views/Settings/SettingsComponents.hpp"

namespace lv {

using ui::Color;
using ui::Font;

namespace {

// Each text lists Korean, English, Japanese, Chinese and German in that order; L10n::pick selects
// by the page's language, so the order must be kept when a text is edited.
const L10n::Texts kVisualGroup{"화면 피드백", "Visual Feedback & Preview", "画面通知とプレビュー",
                               "屏幕提示与预览", "Visuelles Feedback & Vorschau"};
const L10n::Texts kSoundGroup{"소리 및 햅틱", "Sound & Haptics", "サウンドと触覚", "声音与触感",
                              "Ton & Haptik"};
const L10n::Texts kPill{"동작 완료 배지 표시", "Show screen badge on completion",
                        "操作完了時にバッジ通知を表示", "操作完成时显示状态徽标",
                        "Status-Badge nach Aktion anzeigen"};
const L10n::Texts kPillDetail{
    "복사, 잘라내기, 붙여넣기 완료 시 커서 근처에 상태를 표시합니다.",
    "Displays Copied, Cut, or Pasted badge near mouse cursor.",
    "コピー、切り取り、貼り付け時にカーソル付近に Copied、Cut、Pasted バッジを表示します。",
    "在复制、剪切或粘贴时，在鼠标光标旁弹出 Copied、Cut、Pasted 提示徽标。",
    "Zeigt beim Kopieren, Ausschneiden oder Einfügen Badges wie Copied, Cut oder Pasted an."};
const L10n::Texts kPreview{"붙여넣기 미리보기", "Ghost preview before paste (Hold Option)",
                           "貼り付け前のゴーストプレビュー (Option 長押し)",
                           "粘贴前幽灵预览 (长按 Option)",
                           "Ghost-Vorschau vor dem Einfügen (Option halten)"};
const L10n::Texts kPreviewDetail{
    "Option 키를 길게 누르면 붙여넣을 내용을 미리 보여줍니다.",
    "Holding Option over text fields shows a subtle glass preview of clipboard text.",
    "入力エリアで Option "
    "キーを押し続けると、貼り付けられるテキストがカーソル横にプレビューされます。",
    "在输入框上长按 Option 键时，即将粘贴的文字会以轻量毛玻璃气泡形式在光标旁预览。",
    "Beim Halten der Option-Taste über Eingabefeldern wird der einzufügende Text als dezente "
    "Vorschau eingeblendet."};
const L10n::Texts kHaptic{"트랙패드 햅틱 피드백", "Trackpad haptic feedback",
                          "トラックパッドの触覚フィードバック", "触控板触觉反馈",
                          "Haptisches Trackpad-Feedback"};
const L10n::Texts kHapticDetail{
    "텍스트를 선택하거나 복사할 때 트랙패드로 햅틱 피드백을 전달합니다.",
    "Delivers subtle tactile click vibrations on Force Touch trackpads.",
    "Force Touch トラックパッドでテキスト吸着時の微細な振動を伝えます。",
    "在 Force Touch 触控板上提供细腻的触觉震动反馈。",
    "Liefert subtiles haptisches Feedback auf Force Touch-Trackpads."};
const L10n::Texts kSound{"동작 효과음 재생", "Play interaction sounds", "操作効果音の再生",
                         "播放交互音效", "Aktionstöne abspielen"};
const L10n::Texts kSoundDetail{"복사, 잘라내기, 붙여넣기 동작 시 효과음을 함께 재생합니다.",
                               "Plays crisp interaction sounds on copy, cut, and paste.",
                               "コピー、切り取り、貼り付けの操作時に軽快な効果音を再生します。",
                               "在复制、剪切和粘贴操作时播放清脆悦耳的交互声音。",
                               "Spielt dezente Töne beim Kopieren, Ausschneiden und Einfügen ab."};
const L10n::Texts kVolume{"효과음 음량", "Sound volume", "効果音の音量", "音效音量", "Lautstärke"};

}  // namespace

// Cuts the fraction off instead of rounding: 0.756 becomes 75.6 and shows as "75%", and 0.5 shows
// as "50%".
std::string volumePercentText(double volume) {
    // A value written from outside may be no finite number: show it as nothing rather than fail.
    const double percent = volume * 100;
    // The test is made after the multiplication, so it also catches a huge finite volume whose
    // product overflows to infinity.
    if (!std::isfinite(percent)) return "0%";
    // Converting a double that does not fit into long long is undefined behaviour. The bound of
    // 1e15 lies well inside that type's range, about 9.2e18, and a double still holds whole
    // numbers of that size exactly.
    const double clamped = std::clamp(std::trunc(percent), -1e15, 1e15);
    return std::to_string(static_cast<long long>(clamped)) + "%";
}

// The second argument is the value for a preference that has not been stored yet: all four
// switches start on and the volume starts at 0.5, the middle of the full scale.
AppearanceTabContent::AppearanceTabContent(AppLanguage lang)
    : language(lang),
      feedback(ui::storedBool(DefaultsKey::feedback, true)),
      pastePreview(ui::storedBool(DefaultsKey::pastePreview, true)),
      hapticFeedback(ui::storedBool(DefaultsKey::hapticFeedback, true)),
      soundFeedback(ui::storedBool(DefaultsKey::soundFeedback, true)),
      soundVolume(ui::storedDouble(DefaultsKey::soundVolume, 0.5)) {}

// Runs when the slider's value changes. Storing and playing are separate steps: an unchanged value
// skips the write but still goes on to the sample sound.
void AppearanceTabContent::volumeChanged(double volume) {
    // The stored value is written only when it differs: every write redraws the page, and a
    // value that never equals itself (NaN) written back would redraw it without end.
    const auto stored = platform::defaults().object(DefaultsKey::soundVolume);
    // With nothing stored, current becomes NaN as a placeholder. The test of stored in the next
    // line keeps that case from passing as equal to an incoming NaN, so the first value is
    // written.
    const double current = stored ? stored->doubleValue() : NAN;
    // NaN compares unequal even to itself, so two NaN values need the explicit test. Stored 0.5
    // and new 0.5 count as the same; stored 0.5 and new 0.55 lead to a write.
    const bool same = stored && (current == volume || (std::isnan(current) && std::isnan(volume)));
    if (!same) platform::defaults().set(DefaultsKey::soundVolume, volume);
    // This local hides the page's own member of the same name, which is the binding for the
    // completion badge.
    FeedbackManager& feedback = FeedbackManager::shared();
    // With sounds off the new volume has been stored by now, but nothing is played.
    if (!feedback.isSoundEnabled()) return;
    const auto player = feedback.player(FeedbackAction::copy);
    if (!player) return;
    // The level is read back from the manager instead of taken from the argument, so the sample
    // uses the manager's own view of the setting. The clamp raises 0 to 0.01 and lowers 1.5 to 1.
    player->setVolume(std::clamp(static_cast<float>(feedback.soundVolume()), 0.01f, 1.0f));
    // Rewinds first, so that while the slider is dragged each step starts the sample from its
    // beginning instead of continuing one that is half played.
    player->setCurrentTime(0);
    player->play();
}

ui::View AppearanceTabContent::body() {
    const auto self = shared_from_this();
    const AppLanguage lang = language;
    // The rows are collected in a vector because their number varies: the haptic and sound
    // switches are fixed, and the volume row follows under a condition.
    std::vector<ui::View> sound{
        SettingToggleRow(L10n::pick(kHaptic, lang), L10n::pick(kHapticDetail, lang),
                         hapticFeedback),
        ui::divider(),
        SettingToggleRow(L10n::pick(kSound, lang), L10n::pick(kSoundDetail, lang), soundFeedback),
    };
    if (soundFeedback.get()) {
        // One reading serves both the percent label and the value that onChange watches, so the
        // two agree within one build of the page.
        const double volume = soundVolume.get();
        const auto speaker = [](const char* name) {
            return ui::symbol(name).font(Font::system(10)).foregroundColor(Color::secondary());
        };
        // The divider is added together with the volume row; placed outside the condition, it
        // would leave a loose line under the last switch when sounds are off.
        sound.push_back(ui::divider());
        sound.push_back(
            ui::vstack(
                ui::HAlign::leading, 6,
                {ui::hstack(ui::VAlign::center, 8,
                            {ui::text(L10n::pick(kVolume, lang))
                                 .font(Font::system(13))
                                 .foregroundColor(Color::primary()),
                             ui::spacer(),
                             ui::text(volumePercentText(volume))
                                 .font(Font::caption())
                                 .foregroundColor(Color::secondary())}),
                 ui::hstack(ui::VAlign::center, 8,
                            {speaker("speaker.fill"), ui::slider(soundVolume, 0.05, 1.0, 0.05),
                             speaker("speaker.wave.3.fill")})
                     .onChange(volume, [self](double v) { self->volumeChanged(v); })})
                .frame(std::nullopt, 58));
    }
    return ui::vstack(
        ui::HAlign::leading, 24,
        {FormGroup(L10n::pick(kVisualGroup, lang), 0,
                   ui::vstack(ui::HAlign::leading, 0,
                              {SettingToggleRow(L10n::pick(kPill, lang),
                                                L10n::pick(kPillDetail, lang), feedback),
                               ui::divider(),
                               SettingToggleRow(L10n::pick(kPreview, lang),
                                                L10n::pick(kPreviewDetail, lang), pastePreview)})),
         FormGroup(L10n::pick(kSoundGroup, lang), 0,
                   ui::vstack(ui::HAlign::leading, 0, std::move(sound)))});
}

}  // namespace lv

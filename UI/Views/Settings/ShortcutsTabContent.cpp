/*
 * Lays out the Shortcuts page from constant tables: a Row holds one gesture's keycap, mouse
 * picture and texts, and body() turns the tables into five titled cards. rows() stacks a table's
 * gestures with dividers between them, row() passes one gesture to StepActionRow, and L10n::pick
 * chooses the text for the page's language. The paste card is put together by hand, because it
 * shows two alternative gestures and a Row holds one. The page writes no setting; the one stored
 * value it reads decides whether the right-click alternative looks active.
 */
#include "UI/Views/Settings/ShortcutsTabContent.hpp"

#include "Core/PreferencesManager.hpp"
#include "UI/Views/Settings/SettingsComponents.hpp"

namespace lv {

using platform::FontWeight;
using ui::Color;
using ui::Font;

namespace {

// One gesture as constant data. The texts are told apart by position alone, in the order Korean,
// English, Japanese, Simplified Chinese, German, so a translation put in the wrong place shows up
// under another language.
struct Row {
    const char* keycap;
    MouseHighlight mouse;
    double shortcutWidth;
    L10n::Texts action;
    L10n::Texts detail;
};

// Card titles, which body() picks by position from 0 to 4. Moving an entry here means changing the
// indices there.
const L10n::Texts kGroups[] = {
    {"문장 복사", "Sentence Copy", "文のコピー", "句子复制", "Satz kopieren"},
    {"문단 복사", "Paragraph Copy", "段落のコピー", "段落复制", "Absatz kopieren"},
    {"붙여넣기", "Smooth Paste", "貼り付け", "粘贴", "Einfügen"},
    {"잘라내기", "Easy Cut", "切り取り", "剪切", "Ausschneiden"},
    {"화면 글자 캡처", "Capture to Text", "画面文字キャプチャ", "屏幕文字捕获",
     "Bildschirmtext erfassen"},
};

// Shown from top to bottom in this order. rows() takes the length from the array's type, so a
// gesture is added by adding an entry, with no count to update.
const Row kSentenceRows[] = {
    {"⌘",
     MouseHighlight::normal,
     100,
     {"문장 하이라이트", "Highlight sentence", "文をハイライト", "高亮单句", "Satz markieren"},
     {"마우스를 올린 위치의 문장을 자동으로 인식합니다.",
      "Automatically recognizes the sentence under the cursor.",
      "カーソルを置いた位置の文を自動で認識します。", "自动识别光标所在位置的句子。",
      "Erkennt automatisch den Satz unter dem Mauszeiger."}},
    {"⌘",
     MouseHighlight::scroll,
     100,
     {"스크롤 확장", "Scroll Expand", "スクロール拡張", "滚动扩展", "Scroll-Erweiterung"},
     {"⌘를 누른 채 휠을 굴려 문장 단위로 선택 범위를 확장합니다.",
      "Hold ⌘ and scroll the mouse wheel to expand selection sentence by sentence.",
      "⌘を押したままスクロールして、文単位で選択範囲を拡張します。",
      "按住⌘滚动滚轮，按句子单位扩展选择范围。",
      "⌘ halten und scrollen, um die Auswahl satzweise zu erweitern."}},
    {"⌘",
     MouseHighlight::left,
     100,
     {"문장 복사", "Copy sentence", "文をコピー", "复制单句", "Satz kopieren"},
     {"하이라이트된 문장을 클립보드에 복사합니다.",
      "Copies the highlighted sentence to the clipboard.",
      "ハイライトされた文をクリップボードにコピーします。", "将高亮的句子复制到剪贴板。",
      "Kopiert den markierten Satz in die Zwischenablage."}},
    {"⌘",
     MouseHighlight::repeated,
     100,
     {"모아담기", "Multi Collect", "まとめて収集", "多选收集", "Mehrfach sammeln"},
     {"⌘를 누른 채 문장을 차례로 클릭하면 모아담아 복사됩니다.",
      "Hold ⌘ and click multiple sentences to collect and copy all at once.",
      "⌘を押したまま文を順にクリックすると、まとめてコピーされます。",
      "按住⌘依次点击所需句子，一次性收集复制。",
      "⌘ halten und gewünschte Sätze nacheinander anklicken, um sie gesammelt zu kopieren."}},
};

// These repeat the highlight and copy gestures of the sentence table, with ⇧ in place of ⌘.
const Row kParagraphRows[] = {
    {"⇧",
     MouseHighlight::normal,
     100,
     {"문단 하이라이트", "Highlight paragraph", "段落をハイライト", "高亮段落", "Absatz markieren"},
     {"마우스를 올린 위치의 문단을 자동으로 인식합니다.",
      "Automatically recognizes the paragraph under the cursor.",
      "カーソルを置いた位置の段落を自動で認識します。", "自动识别光标所在位置的段落。",
      "Erkennt automatisch den Absatz unter dem Mauszeiger."}},
    {"⇧",
     MouseHighlight::left,
     100,
     {"문단 복사", "Copy paragraph", "段落をコピー", "复制段落", "Absatz kopieren"},
     {"하이라이트된 문단을 클립보드에 복사합니다.",
      "Copies the highlighted paragraph to the clipboard.",
      "ハイライトされた段落をクリップボードにコピーします。", "将高亮的段落复制到剪贴板。",
      "Kopiert den markierten Absatz in die Zwischenablage."}},
};

// Each gesture is the matching copy gesture with ⌥ added: ⌘ and a click copies a sentence, ⌘ + ⌥
// and a click cuts it. The combination is a single string, so it is drawn on one keycap.
const Row kCutRows[] = {
    {"⌘ + ⌥",
     MouseHighlight::left,
     100,
     {"문장 잘라내기", "Cut sentence", "文を切り取り", "剪切单句", "Satz ausschneiden"},
     {"편집 가능한 영역에서 문장을 복사하고 삭제합니다.",
      "Copies and deletes sentence in editable text fields.",
      "入力可能エリアで文をコピーして削除します。", "在可编辑区域中复制并删除选中的单句。",
      "Kopiert und löscht den Satz in Textfeldern."}},
    {"⇧ + ⌥",
     MouseHighlight::left,
     100,
     {"문단 잘라내기", "Cut paragraph", "段落を切り取り", "剪切段落", "Absatz ausschneiden"},
     {"편집 가능한 영역에서 문단을 복사하고 삭제합니다.",
      "Copies and deletes paragraph in editable text fields.",
      "入力可能エリアで段落をコピーして削除します。", "在可编辑区域中复制并删除选中的段落。",
      "Kopiert und löscht den Absatz in Textfeldern."}},
};

// A single Row and not a table: body() passes it straight to row(), as there is nothing to divide.
const Row kCaptureRow{
    "⌘ + ⇧ + 2",
    MouseHighlight::drag,
    140,
    {"화면 글자 캡처", "Capture Screen Text", "画面文字キャプチャ", "屏幕文字捕获",
     "Bildschirmtext erfassen"},
    {"원하는 영역을 드래그하여 글자를 추출·복사합니다.",
     "Drag the desired area to extract and copy text.",
     "目的の領域をドラッグしてテキストを抽出・コピーします。", "拖动所需区域以提取并复制文本。",
     "Gewünschten Bereich ziehen, um Text zu extrahieren und zu kopieren."}};

// Kept outside a Row because the paste card is built directly in body().
const L10n::Texts kPasteAction{"커서 위치에 붙여넣기", "Paste at current cursor",
                               "現在のカーソル位置に貼り付け", "粘贴至当前光标处",
                               "An Cursor-Position einfügen"};
const L10n::Texts kPasteDetail{"현재 활성화된 입력 커서에 붙여넣습니다.",
                               "Paste at the active text cursor.",
                               "現在の入力カーソル位置に貼り付けます。",
                               "粘贴到当前活动的文本光标处。", "Am aktiven Textcursor einfügen."};
const L10n::Texts kOr{"또는", "or", "または", "或", "oder"};

// The fixed arguments show the mouse, align the texts to the right and set a minimum height of 50,
// the same as the paste row has.
ui::View row(const Row& r, AppLanguage lang) {
    return StepActionRow(r.keycap, r.mouse, L10n::pick(r.action, lang), L10n::pick(r.detail, lang),
                         true, r.shortcutWidth, true, 50);
}

// Taking the array by reference keeps its length N, which a pointer would lose.
template <std::size_t N>
ui::View rows(const Row (&list)[N], AppLanguage lang) {
    std::vector<ui::View> views;
    for (std::size_t i = 0; i < N; ++i) {
        // A divider goes before each row but the first, so four rows get three dividers and none
        // lies against the card's edge.
        if (i > 0) views.push_back(ui::divider());
        views.push_back(row(list[i], lang));
    }
    return ui::vstack(ui::HAlign::center, 0, std::move(views));
}

}  // namespace

// The false is the value used while nothing is stored under the key, so the right-click
// alternative starts out dimmed.
ShortcutsTabContent::ShortcutsTabContent(AppLanguage lang)
    : language(lang), rightClickPaste(ui::storedBool(DefaultsKey::rightClickPaste, false)) {}

ui::View ShortcutsTabContent::body() const {
    const AppLanguage lang = language;
    // Read once per drawing, so the opacity, the greyscale and the animation's key below agree
    // with each other.
    const bool rightClick = rightClickPaste.get();
    // Switched off, the alternative is dimmed and greyed but not removed, so the row keeps its
    // layout and users can see that the gesture exists.
    const ui::View alternative = ui::hstack(ui::VAlign::center, 8,
                                            {ui::text(L10n::pick(kOr, lang))
                                                 .font(Font::caption())
                                                 .foregroundColor(Color::secondary()),
                                             MouseBadge(MouseHighlight::right)})
                                     .opacity(rightClick ? 1 : 0.25)
                                     .grayscale(rightClick ? 0 : 1)
                                     .animation(ui::Animation::easeInOut(0.28), rightClick ? 1 : 0);
    // Follows the right-aligned layout of StepActionRow by hand, with the same gaps, fonts and
    // minimum height, so that this card matches its neighbours. A change to the look there has to
    // be repeated here.
    const ui::View pasteRow =
        ui::hstack(
            ui::VAlign::center, 12,
            {ui::hstack(ui::VAlign::center, 8,
                        {KeycapBadge("⌥"),
                         ui::text("+").font(Font::system(11)).foregroundColor(Color::secondary()),
                         MouseBadge(MouseHighlight::left), alternative}),
             ui::spacer(16),
             ui::vstack(ui::HAlign::trailing, 3,
                        {ui::text(L10n::pick(kPasteAction, lang))
                             .font(Font::system(12.5, FontWeight::semibold))
                             .foregroundColor(Color::primary()),
                         ui::text(L10n::pick(kPasteDetail, lang))
                             .font(Font::caption())
                             .foregroundColor(Color::secondary())})
                 .multilineTextAlignment(ui::HAlign::trailing)})
            .frame(std::nullopt, std::nullopt, 50, std::nullopt, ui::Alignment::center());
    // The index must be 0 to 4, the range of kGroups; it chooses the title only, so the content
    // passed with it has to belong to the same entry.
    const auto group = [lang](int index, ui::View content) {
        return FormGroup(L10n::pick(kGroups[index], lang), 6, content);
    };
    return ui::vstack(
        ui::HAlign::leading, 24,
        {group(0, rows(kSentenceRows, lang)), group(1, rows(kParagraphRows, lang)),
         group(2, pasteRow), group(3, rows(kCutRows, lang)), group(4, row(kCaptureRow, lang))});
}

}  // namespace lv

#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Accessibility.hpp"
#include "Platform/Sim/Text/TextLayout.hpp"

namespace lv::sim {

using platform::AXElement;
using platform::AXValue;

// What a faulty element answers for one attribute instead of the truth.
enum class Fault {
    fail,        // the call fails
    noValue,     // the call succeeds with no value
    wrongType,   // the call answers a value of an unrelated type
    wholeFrame,  // a bounds query answers the element's whole frame
};

// One node of a simulated application's accessibility tree. Frames are global, top-left origin.
class SimElement : public platform::AXElementImpl, public std::enable_shared_from_this<SimElement> {
public:
    SimElement(std::string role, Rect frame = {}, std::string subrole = {});
    ~SimElement() override = default;

    std::string role;
    std::string subrole;
    Rect frame;
    bool hasFrame = true;
    pid_t pid = 0;
    // A window's own appearance, set by its application: dark or light whatever the system's
    // (none: the system's, as a Mac's standard views follow it).
    std::optional<bool> darkAppearance;
    bool hitTestable = true;  // false: the hit test passes through to what lies beneath
    std::map<std::string, AXValue, std::less<>> values;     // further plain attributes
    std::set<std::string, std::less<>> settableAttributes;  // answered settable
    std::map<std::string, Fault, std::less<>> faults;       // per attribute or parameter name
    std::map<std::string, AXValue, std::less<>> writes;     // the last value written per name

    std::string fieldId;  // the name a desktop file gives a field, for session scripts

    std::weak_ptr<SimElement> parent;
    std::vector<std::shared_ptr<SimElement>> children;

    template <typename T>
    std::shared_ptr<T> add(std::shared_ptr<T> child) {
        child->parent = weak_from_this();
        child->setPid(pid);
        children.push_back(child);
        return child;
    }
    void setPid(pid_t p);
    AXElement handle() const { return AXElement(shared_from_this()); }
    std::shared_ptr<SimElement> parentElement() const { return parent.lock(); }

    virtual std::optional<AXValue> attribute(std::string_view name);
    virtual std::vector<std::string> attributeNames();
    virtual std::optional<AXValue> parameterized(std::string_view name, const AXValue& parameter);
    virtual std::vector<std::string> parameterizedNames();
    virtual bool isSettable(std::string_view name);
    virtual bool setAttribute(std::string_view name, const AXValue& value);
    // The deepest element under a global point, this one included; nothing when it lies outside.
    virtual std::shared_ptr<SimElement> hitTest(Point point);
    // The application's reaction to Command-X while this element has the focus: removes the
    // selected text and answers it; nothing when there is no selection to cut.
    virtual std::optional<std::u16string> cutSelection() { return std::nullopt; }
    // The application's reaction to Command-V while this element has the focus: the text
    // replaces the selection and the caret follows it; false where nothing can be typed.
    virtual bool paste(const std::u16string&) { return false; }
    // A short description for call logs and test failures.
    virtual std::string describe() const;
};

// A native text field, text area or document: its value laid out by TextLayout inside its frame.
class SimTextElement : public SimElement {
public:
    SimTextElement(std::string role, Rect frame, std::u16string value);

    const std::u16string& value() const { return value_; }
    void setValue(std::u16string value);
    Range selectedRange{0, 0};
    bool focused = false;
    bool secure = false;  // a password field: its value is never answered
    // A process whose answers disagree with its own value: when this answers, its answer
    // replaces the layout's for that parameterised attribute; nothing falls back to the layout.
    std::function<std::optional<AXValue>(std::string_view name, const AXValue& parameter)>
        answerOverride;
    // After this many reads of its value the field's text changes under the reader (another
    // edit arriving); negative: never.
    int changeValueAfterReads = -1;
    // The element's font (the desktop file may name one); setting it lays the text out again.
    const TextStyle& font() const { return font_; }
    void setFont(TextStyle font);
    const TextLayout& layout();
    // A field of one line (a text field, search field or combo box) lays its value out on one
    // line, shows what fits in its frame and, while focused, scrolls it so the caret shows.
    bool isSingleLine() const;
    // How far the text is drawn left of the frame's left edge, in points (a short right-to-left
    // line: a negative distance, as it stands at the right).
    double scrollX();
    // The index of the character under a global point, as drawn.
    std::int64_t indexAt(Point global);
    // Draws the value where accessibility reports it, in the context's current source.
    // `dark`: the selection's highlight in the dark appearance's colour.
    void drawText(cairo_t* cr, bool dark = false);
    std::optional<std::u16string> cutSelection() override;
    bool paste(const std::u16string& text) override;

    std::optional<AXValue> attribute(std::string_view name) override;
    std::vector<std::string> attributeNames() override;
    std::optional<AXValue> parameterized(std::string_view name, const AXValue& parameter) override;
    std::vector<std::string> parameterizedNames() override;
    bool isSettable(std::string_view name) override;
    bool setAttribute(std::string_view name, const AXValue& value) override;
    std::shared_ptr<SimElement> hitTest(Point point) override;

private:
    std::u16string value_;
    TextStyle font_;
    std::unique_ptr<TextLayout> layout_;
    double layoutWidth_ = 0;
};

std::shared_ptr<SimElement> makeElement(std::string role, Rect frame = {},
                                        std::string subrole = {});
std::shared_ptr<SimTextElement> makeTextElement(std::string role, Rect frame, std::u16string value);

// The simulated element behind a handle the program holds, or nothing for a foreign handle.
std::shared_ptr<SimElement> simElement(const AXElement& element);

// Sets the source to the system's highlight behind selected text: its light blue, or in the dark
// appearance its dark blue.
void setSelectionSource(cairo_t* cr, bool dark);

}  // namespace lv::sim

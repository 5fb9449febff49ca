#pragma once

#include <memory>
#include <string>

#include "Platform/Windows.hpp"

namespace lv {

// The colour style of a pill.
enum class PillStyle { standard, cut, paste };

// The short rounded confirmation beside a selection ("Copied", "Cut", a count, a spinner while
// text is recognised): an accent-coloured bar with a blurred halo, inside a glow margin.
class CopiedPillView {
public:
    static constexpr platform::Color defaultAccentColor = platform::Color::sRGB(0, 0.47, 1);
    static constexpr platform::Color cutAccentColor = platform::Color::sRGB(1, 0.23, 0.19);
    static constexpr platform::Color pasteAccentColor = platform::Color::sRGB(0.2, 0.78, 0.35);
    static constexpr double minimumBaseWidth = 88;
    static constexpr double maximumBaseWidth = 360;
    static constexpr double loadingBaseWidth = 28;
    static constexpr double bodyHeight = 28;
    static constexpr double glowMargin = 24;
    static constexpr const char* spinnerAnimationKey = "spinnerRotation";

    explicit CopiedPillView(double scale);
    ~CopiedPillView();
    CopiedPillView(const CopiedPillView&) = delete;
    CopiedPillView& operator=(const CopiedPillView&) = delete;

    // A text pill in the accent its style and text call for, or, when loading, a spinner alone.
    void configure(const std::string& text, PillStyle style, bool isCut, bool isLoading);

    // The accent of a text pill: cut red for cut styles and cancellations, paste green for
    // pastes, blue otherwise.
    static platform::Color accentColor(const std::string& text, PillStyle style, bool isCut);

    const std::shared_ptr<platform::View>& view() const { return view_; }
    double scale() const { return scale_; }
    double baseWidth() const { return baseWidth_; }
    const std::shared_ptr<platform::TextField>& textLabel() const { return textLabel_; }
    const std::shared_ptr<platform::Layer>& glowLayer() const { return glowLayer_; }
    const std::shared_ptr<platform::Layer>& backgroundLayer() const { return backgroundLayer_; }
    const std::shared_ptr<platform::ShapeLayer>& spinnerLayer() const { return spinnerLayer_; }

private:
    void setupAppearance();
    void setupLabels();
    void layout();
    void startSpinnerAnimation();
    void updateContentsScale();
    void resizeForBaseWidth();
    void colourBody(platform::Color accent);

    const double scale_;
    double baseWidth_ = minimumBaseWidth;
    std::shared_ptr<platform::View> view_;
    std::shared_ptr<platform::TextField> textLabel_;
    std::shared_ptr<platform::Layer> glowLayer_;
    std::shared_ptr<platform::Layer> backgroundLayer_;
    std::shared_ptr<platform::ShapeLayer> spinnerLayer_;
};

}  // namespace lv

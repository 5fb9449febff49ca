#pragma once

#include <memory>

#include "Features/Selection/ActionMode.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Windows.hpp"

namespace lv {

// One highlight rectangle with a glass look: a soft glow only outside the rounded body, a faint
// tinted fill and a thin gradient border. Copy mode is blue, cut mode red with an orange glow.
// The glow may live in another view's layer (the controller's shared host), in which case its
// frame is given in that superview's coordinates. It never takes mouse events: the view system
// here has no hit testing for these views, and their windows ignore the mouse.
class BlueGlassHighlightView {
public:
    static constexpr platform::Color defaultAccentColor = platform::Color::sRGB(0, 0.47, 1);
    static constexpr platform::Color cutAccentColor = platform::Color::sRGB(1, 0.33, 0.24);
    static constexpr platform::Color cutSecondaryColor = platform::Color::sRGB(1, 0.54, 0.18);
    static constexpr double glowBlurRadius = 10;
    static constexpr double glowMaskMargin = 60;

    explicit BlueGlassHighlightView(Rect frame);
    ~BlueGlassHighlightView();
    BlueGlassHighlightView(const BlueGlassHighlightView&) = delete;
    BlueGlassHighlightView& operator=(const BlueGlassHighlightView&) = delete;

    const std::shared_ptr<platform::View>& view() const { return view_; }

    // Switches the colours at once; nothing when the mode is already shown.
    void configure(ActionMode mode);
    // Moves and reshapes the view and every layer without animation; `frame` is in the
    // superview's coordinates.
    void setMotion(Rect frame, double radius);

    // The glow hides and shows with the view, wherever it lives.
    bool isHidden() const;
    void setHidden(bool hidden);
    // Takes the glow along out of whatever layer holds it.
    void removeFromSuperview();

    std::shared_ptr<platform::Layer> glowHostLayer() const { return glowHostLayer_.lock(); }
    void setGlowHostLayer(const std::shared_ptr<platform::Layer>& host) { glowHostLayer_ = host; }

    ActionMode currentMode() const { return currentMode_; }
    double motionCornerRadius() const { return motionCornerRadius_; }
    const std::shared_ptr<platform::GradientLayer>& gradientGlowLayer() const { return glow_; }
    const std::shared_ptr<platform::GradientLayer>& backgroundGradientLayer() const {
        return fill_;
    }
    const std::shared_ptr<platform::GradientLayer>& gradientBorderLayer() const { return border_; }
    const std::shared_ptr<platform::ShapeLayer>& borderMaskLayer() const { return borderMask_; }
    const std::shared_ptr<platform::ShapeLayer>& glowMaskLayer() const { return glowMask_; }

private:
    void setupAppearance();
    void applyGeometry(Rect frameInSuperview, double radius);
    void layout();
    void updateContentsScale();

    double motionCornerRadius_ = 12;
    std::weak_ptr<platform::Layer> glowHostLayer_;
    ActionMode currentMode_ = ActionMode::copy;
    std::shared_ptr<platform::View> view_;
    std::shared_ptr<platform::GradientLayer> glow_;
    std::shared_ptr<platform::GradientLayer> fill_;
    std::shared_ptr<platform::GradientLayer> border_;
    std::shared_ptr<platform::ShapeLayer> borderMask_;
    std::shared_ptr<platform::ShapeLayer> glowMask_;
};

}  // namespace lv

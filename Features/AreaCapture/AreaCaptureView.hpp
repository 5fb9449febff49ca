#pragma once

#include <memory>

#include "Platform/Geometry.hpp"
#include "Platform/Screens.hpp"
#include "Platform/Windows.hpp"
#include "UI/Views/BlueGlassHighlightView.hpp"

namespace lv {

class AreaCapturePanel;

// The content of one capture panel: a dim over its whole screen with a rounded hole where the
// dragged rectangle crosses this screen, and the glass highlight around the hole.
class AreaCaptureView {
public:
    static constexpr platform::Color dimColor = platform::Color::sRGB(0, 0, 0, 0.24);
    static constexpr double cornerRadius = 8;
    static constexpr double dimFadeSeconds = 0.12;

    AreaCaptureView(Rect frame, platform::Screen screen);
    ~AreaCaptureView();
    AreaCaptureView(const AreaCaptureView&) = delete;
    AreaCaptureView& operator=(const AreaCaptureView&) = delete;

    const std::shared_ptr<platform::View>& view() const { return view_; }

    std::weak_ptr<AreaCapturePanel> panel;
    const platform::Screen screen;
    const std::shared_ptr<platform::ShapeLayer> dimLayer;
    const std::unique_ptr<BlueGlassHighlightView> highlightView;

    // Shows the dim without a hole and fades it in.
    void showDim();
    // Shows the rectangle spanned by the two global points as a hole with the highlight around
    // it, when it crosses this screen and is more than 2 pt wide and high; otherwise no hole.
    void updateDrag(Point startQuartz, Point currentQuartz);
    // A dim with no hole: a press before any drag.
    void showFullDim();
    // Hides the dim and the highlight, ready for the next capture.
    void reset();

private:
    platform::Path boundsPath() const;
    void layout();
    void updateContentsScale();

    std::shared_ptr<platform::View> view_;
};

}  // namespace lv

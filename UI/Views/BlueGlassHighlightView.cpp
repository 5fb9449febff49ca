/*
 * Draws the highlight from three stacked gradient layers, two of them cut to shape by masks. The
 * mode chooses the colours, while the frame and corner radius drive the geometry, and the two are
 * updated independently. Both setMotion and the view's layout handler end in applyGeometry, which
 * rebuilds the rounded outline and uses it for the border line as well as for the hole in the
 * glow. Since the glow can sit in a host layer outside the view, moving, hiding and removing have
 * to handle it separately from the view.
 */
#include "UI/Views/BlueGlassHighlightView.hpp"

#include <algorithm>

#include "Platform/Platform.hpp"
#include "UI/Views/BackingScale.hpp"

namespace lv {

using platform::Color;

namespace {

// Each list runs from its gradient's start point to its end point. The fill needs exactly three
// colours, because setupAppearance gives it three fixed locations that configure does not change.
struct ModeColours {
    std::vector<Color> glow;
    double glowOpacity;
    std::vector<Color> fill;
    std::vector<Color> border;
};

ModeColours coloursFor(ActionMode mode) {
    const Color white = Color::white();
    if (mode == ActionMode::cut) {
        const Color accent = BlueGlassHighlightView::cutAccentColor;
        const Color secondary = BlueGlassHighlightView::cutSecondaryColor;
        return {{secondary, accent},
                0.6,
                {white.withAlpha(0.18), accent.withAlpha(0.08), accent.withAlpha(0.02)},
                {white.withAlpha(0.85), secondary.withAlpha(0.4)}};
    }
    const Color accent = BlueGlassHighlightView::defaultAccentColor;
    return {{accent, accent},
            0.55,
            {white.withAlpha(0.15), accent.withAlpha(0.06), accent.withAlpha(0.01)},
            {white.withAlpha(0.7), white.withAlpha(0.1)}};
}

// The body's rounded outline. The system refuses corners larger than half a side, so a radius
// that a short or narrow frame cannot hold becomes the largest one it can.
platform::Path outline(Size size, double radius) {
    // A radius of 12 in a 100 x 16 frame becomes 8, which gives fully round ends.
    const double r = std::clamp(radius, 0.0, std::min(size.width, size.height) / 2);
    platform::Path path;
    path.addRoundedRect(Rect(0, 0, size.width, size.height), r, r);
    return path;
}

}  // namespace

BlueGlassHighlightView::BlueGlassHighlightView(Rect frame) {
    auto& windows = platform::windows();
    view_ = windows.makeView(frame);
    view_->setWantsLayer(true);
    // The glow reaches beyond the view's bounds and would be cut off by clipping.
    view_->layer()->setMasksToBounds(false);
    glow_ = windows.makeGradientLayer();
    fill_ = windows.makeGradientLayer();
    border_ = windows.makeGradientLayer();
    borderMask_ = windows.makeShapeLayer();
    glowMask_ = windows.makeShapeLayer();
    setupAppearance();
    // The handlers are attached last because they use the layers created and set up above.
    view_->setLayoutHandler([this] { layout(); });
    view_->setWindowChangeHandler([this] { updateContentsScale(); });
}

BlueGlassHighlightView::~BlueGlassHighlightView() {
    // The platform view may outlive this object inside its superview.
    view_->setLayoutHandler(nullptr);
    view_->setWindowChangeHandler(nullptr);
}

void BlueGlassHighlightView::setupAppearance() {
    const auto layer = view_->layer();
    if (!layer) return;
    const ModeColours colours = coloursFor(currentMode_);

    glow_->setColors(colours.glow);
    glow_->setStartPoint({0.5, 1});
    glow_->setEndPoint({0.5, 0});
    glow_->setOpacity(colours.glowOpacity);
    glow_->setCornerRadius(motionCornerRadius_);
    // The filter may be unavailable; the glow is then drawn without blur.
    if (auto blur = platform::windows().makeFilter("CIGaussianBlur")) {
        blur->inputs["inputRadius"] = glowBlurRadius;
        glow_->setFilters({*blur});
    }
    // Sublayers stack in the order they are added: glow at the back, then fill, then border.
    layer->addSublayer(glow_);

    fill_->setColors(colours.fill);
    fill_->setLocations(std::vector<double>{0, 0.4, 1});
    fill_->setStartPoint({0, 1});
    fill_->setEndPoint({1, 0});
    fill_->setCornerRadius(motionCornerRadius_);
    layer->addSublayer(fill_);

    border_->setColors(colours.border);
    border_->setStartPoint({0.5, 1});
    border_->setEndPoint({0.5, 0});
    // The border gradient shows only where its mask is opaque. With a clear interior and a 1 pt
    // stroke, just the outline remains; black serves as opacity here and is not itself seen.
    borderMask_->setLineWidth(1);
    borderMask_->setFillColor(Color::clear());
    borderMask_->setStrokeColor(Color::black());
    border_->setMask(borderMask_);
    layer->addSublayer(border_);

    glowMask_->setFillRule(platform::FillRule::evenOdd);
    glowMask_->setFillColor(Color::black());

    updateContentsScale();
}

void BlueGlassHighlightView::configure(ActionMode mode) {
    if (currentMode_ == mode) return;
    currentMode_ = mode;
    const ModeColours colours = coloursFor(mode);
    // One transaction makes the new colours appear together, without the implicit fades that
    // layers apply to property changes.
    platform::Transaction transaction(platform::windows(), true);
    glow_->setColors(colours.glow);
    glow_->setOpacity(colours.glowOpacity);
    fill_->setColors(colours.fill);
    border_->setColors(colours.border);
    borderMask_->setLineWidth(1);
    borderMask_->setLineDashPattern({});
    borderMask_->setLineDashPhase(0);
}

void BlueGlassHighlightView::setMotion(Rect frame, double radius) {
    // Only the frame and radius are compared, so setting another glow host does not by itself move
    // the glow; that happens at the next changed motion or layout pass.
    if (frame == view_->frame() && radius == motionCornerRadius_) return;
    platform::Transaction transaction(platform::windows(), true);
    view_->setFrame(frame);
    // Kept so that a later layout pass redraws with the same radius.
    motionCornerRadius_ = radius;
    applyGeometry(frame, radius);
}

// Opens no transaction of its own: setMotion and layout each hold one around the call, and a new
// caller needs one too, or the layers would animate to their places.
void BlueGlassHighlightView::applyGeometry(Rect frameInSuperview, double radius) {
    const Size size = frameInSuperview.size;
    const Rect local(0, 0, size.width, size.height);
    glow_->setCornerRadius(radius);
    fill_->setCornerRadius(radius);
    const platform::Path body = outline(size, radius);

    // The glow shows only outside the body and at most 60 pt beyond it.
    platform::Path mask = platform::Path::rect(local.insetBy(-glowMaskMargin, -glowMaskMargin));
    // With the even-odd rule, the area inside both paths counts twice and becomes a hole. A 100 x
    // 20 body gives an outer rectangle of 220 x 140 with the rounded body cut out of it.
    mask.addPath(body);
    glowMask_->setPath(mask);
    glowMask_->setFillRule(platform::FillRule::evenOdd);
    glow_->setMask(glowMask_);

    // A hosted glow is placed in the superview's space, for example at (300, 200), and an unhosted
    // one at (0, 0) of the view. The mask path is relative to the glow itself, so it suits both
    // cases.
    glow_->setFrame(glowHostLayer() ? frameInSuperview : local);
    fill_->setFrame(local);
    border_->setFrame(local);
    borderMask_->setPath(body);
}

void BlueGlassHighlightView::layout() {
    platform::Transaction transaction(platform::windows(), true);
    glowMask_->setFillColor(Color::black());
    applyGeometry(view_->frame(), motionCornerRadius_);
}

bool BlueGlassHighlightView::isHidden() const {
    return view_->isHidden();
}

void BlueGlassHighlightView::setHidden(bool hidden) {
    view_->setHidden(hidden);
    // A hosted glow is not below the view's layer and would stay visible if only the view were
    // hidden.
    glow_->setHidden(hidden);
}

void BlueGlassHighlightView::removeFromSuperview() {
    view_->removeFromSuperview();
    glow_->removeFromSuperlayer();
}

void BlueGlassHighlightView::updateContentsScale() {
    // Before the view has a window this uses the main screen's scale; the window-change handler
    // corrects it later. The masks are included because they are rasterized as well and would blur
    // the edges at a lower scale.
    const double scale = backingScaleFactor(*view_);
    for (const std::shared_ptr<platform::Layer>& layer :
         {std::shared_ptr<platform::Layer>(glow_), std::shared_ptr<platform::Layer>(fill_),
          std::shared_ptr<platform::Layer>(border_), std::shared_ptr<platform::Layer>(borderMask_),
          std::shared_ptr<platform::Layer>(glowMask_)})
        layer->setContentsScale(scale);
}

}  // namespace lv

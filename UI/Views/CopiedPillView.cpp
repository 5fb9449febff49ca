/*
 * Shows either a line of text or a turning spinner on a coloured rounded body with a blurred copy
 * of it behind. A call to configure picks the content, derives the unscaled body width, resizes
 * the view and then recolours the body; the layout handler afterwards places the label and the
 * spinner. Base widths are kept unscaled, and sizes are multiplied by the fixed scale when
 * applied. The view can switch between text and loading repeatedly, so each branch of configure
 * undoes what the other one showed.
 */
#include "UI/Views/CopiedPillView.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Platform.hpp"
#include "UI/Views/BackingScale.hpp"

namespace lv {

using platform::Color;

namespace {
// A case-sensitive substring match.
bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}
}  // namespace

CopiedPillView::CopiedPillView(double scale) : scale_(scale) {
    auto& windows = platform::windows();
    const double s = scale_;
    // The starting size is the minimum body plus the glow margin on both sides: 88 + 2 * 24 = 136
    // wide and 28 + 2 * 24 = 76 high.
    view_ = windows.makeView(Rect(0, 0, 136 * s, 76 * s));
    view_->setWantsLayer(true);
    view_->layer()->setMasksToBounds(false);
    textLabel_ = windows.makeLabel("Copied");
    glowLayer_ = windows.makeLayer();
    backgroundLayer_ = windows.makeLayer();
    spinnerLayer_ = windows.makeShapeLayer();
    setupAppearance();
    setupLabels();
    view_->setLayoutHandler([this] { layout(); });
    view_->setWindowChangeHandler([this] { updateContentsScale(); });
    // The label's frame and the spinner's ring are set only in layout, so a first pass has to be
    // requested.
    view_->setNeedsLayout();
}

CopiedPillView::~CopiedPillView() {
    view_->setLayoutHandler(nullptr);
    view_->setWindowChangeHandler(nullptr);
}

void CopiedPillView::setupAppearance() {
    const double s = scale_;
    const auto layer = view_->layer();
    glowLayer_->setBackgroundColor(defaultAccentColor);
    glowLayer_->setOpacity(0.6);
    glowLayer_->setCornerRadius(14 * s);
    // The blur radius grows with the scale so that the halo keeps its proportions; without the
    // filter the glow is a plain shape hidden behind the body.
    if (auto blur = platform::windows().makeFilter("CIGaussianBlur")) {
        blur->inputs["inputRadius"] = 10 * s;
        glowLayer_->setFilters({*blur});
    }
    backgroundLayer_->setBackgroundColor(defaultAccentColor);
    backgroundLayer_->setCornerRadius(14 * s);
    spinnerLayer_->setFillColor(Color::clear());
    spinnerLayer_->setStrokeColor(Color::white());
    spinnerLayer_->setLineCap(platform::LineCap::round);
    spinnerLayer_->setLineWidth(2.2 * s);
    spinnerLayer_->setStrokeStart(0);
    // Drawing 72% of the circle, about 259 degrees, leaves a gap that makes the rotation visible.
    spinnerLayer_->setStrokeEnd(0.72);
    spinnerLayer_->setHidden(true);
    // Added from back to front: halo, body, spinner.
    layer->addSublayer(glowLayer_);
    layer->addSublayer(backgroundLayer_);
    layer->addSublayer(spinnerLayer_);
    const Rect body = view_->bounds().insetBy(glowMargin * s, glowMargin * s);
    glowLayer_->setFrame(body);
    backgroundLayer_->setFrame(body);
}

void CopiedPillView::setupLabels() {
    textLabel_->setTextColor(Color::white());
    textLabel_->setFont(platform::Font{12 * scale_, platform::FontWeight::medium});
    textLabel_->setAlignment(platform::TextAlignment::center);
    textLabel_->setLineBreakMode(platform::LineBreakMode::truncatingTail);
    textLabel_->setMaximumNumberOfLines(1);
    textLabel_->setEditable(false);
    textLabel_->setSelectable(false);
    textLabel_->setBordered(false);
    textLabel_->setDrawsBackground(false);
    view_->addSubview(textLabel_);
}

Color CopiedPillView::accentColor(const std::string& text, PillStyle style, bool isCut) {
    // Red is tested first and wins over green, so a paste-style text containing "Cancel" is still
    // red. The words below cover English and Korean only; for other languages the style or isCut
    // has to carry the meaning.
    if (style == PillStyle::cut || isCut) return cutAccentColor;
    if (contains(text, "Cancel") || contains(text, "Already") || contains(text, "취소"))
        return cutAccentColor;
    if (style == PillStyle::paste || contains(text, "Paste")) return pasteAccentColor;
    return defaultAccentColor;
}

void CopiedPillView::configure(const std::string& text, PillStyle style, bool isCut,
                               bool isLoading) {
    const double s = scale_;
    // Loading ignores the text, style and isCut. Its base width of 28 equals the body height, so
    // with a corner radius of 14 the body becomes a circle.
    if (isLoading) {
        textLabel_->setStringValue("");
        textLabel_->setHidden(true);
        spinnerLayer_->setHidden(false);
        startSpinnerAnimation();
        baseWidth_ = loadingBaseWidth;
        resizeForBaseWidth();
        colourBody(defaultAccentColor);
        return;
    }
    // Ends a loading state left by an earlier call; removing the animation also lets
    // startSpinnerAnimation add a new one next time.
    spinnerLayer_->removeAnimation(spinnerAnimationKey);
    spinnerLayer_->setHidden(true);
    textLabel_->setHidden(false);
    textLabel_->setStringValue(text);
    const Color accent = accentColor(text, style, isCut);
    const platform::Font font =
        textLabel_->font().value_or(platform::Font{12 * s, platform::FontWeight::medium});
    const double textWidth = platform::windows().measureText(text, font).width;
    // The measured width includes the scale, so it is divided out before adding 14 pt of padding
    // per side. At scale 2 a text 200 wide gives 200 / 2 + 28 = 128, and the view becomes (128 +
    // 48) * 2 = 352 wide. Short texts stop at 88 and long ones at 360.
    baseWidth_ = std::clamp(textWidth / s + 28, minimumBaseWidth, maximumBaseWidth);
    // Must come before colourBody, which takes the body rectangle from the view's current bounds.
    resizeForBaseWidth();
    colourBody(accent);
    // The label's width follows the text even when the view keeps its size.
    view_->setNeedsLayout();
}

void CopiedPillView::resizeForBaseWidth() {
    const double s = scale_;
    const Size size{(baseWidth_ + 2 * glowMargin) * s, 76 * s};
    if (view_->frame().size != size) view_->setFrameSize(size);
}

void CopiedPillView::colourBody(Color accent) {
    const double s = scale_;
    platform::Transaction transaction(platform::windows(), true);
    const Rect body = view_->bounds().insetBy(glowMargin * s, glowMargin * s);
    glowLayer_->setBackgroundColor(accent);
    backgroundLayer_->setBackgroundColor(accent);
    glowLayer_->setFrame(body);
    backgroundLayer_->setFrame(body);
}

void CopiedPillView::layout() {
    const double s = scale_;
    {
        // The inner scope ends this transaction before the label is measured and placed.
        platform::Transaction transaction(platform::windows(), true);
        const Rect body = view_->bounds().insetBy(glowMargin * s, glowMargin * s);
        for (const auto& layer : {glowLayer_, backgroundLayer_}) {
            layer->setCornerRadius(14 * s);
            layer->setFrame(body);
        }
        spinnerLayer_->setBounds(Rect(0, 0, 14 * s, 14 * s));
        // The position is the layer's centre, the point it turns about, so the spinner rotates in
        // place in the middle of the body.
        spinnerLayer_->setPosition({body.midX(), body.midY()});
        platform::Path ring;
        // A stroke lies half on each side of its path, so the radius is reduced to keep it inside
        // the box: at scale 1, (14 - 2.2) / 2 = 5.9.
        const double radius = std::max((14 * s - spinnerLayer_->lineWidth()) / 2, 1.0);
        ring.addArc({7 * s, 7 * s}, radius, 0, 2 * std::numbers::pi, false);
        spinnerLayer_->setPath(ring);
    }
    // The label is centred on the view and keeps 34 pt (scaled) from either side, giving up
    // width before the view does: a long text is cut at its end.
    const Rect bounds = view_->bounds();
    const platform::Font font =
        textLabel_->font().value_or(platform::Font{12 * s, platform::FontWeight::medium});
    const Size text = platform::windows().measureText(textLabel_->stringValue(), font);
    // At scale 1 a text 400 wide has its body capped at 360 and the view at 408, which leaves 408
    // - 68 = 340 for the label.
    const double width = std::max(0.0, std::min(text.width, bounds.width() - 2 * 34 * s));
    textLabel_->setFrame(
        Rect(bounds.midX() - width / 2, bounds.midY() - text.height / 2, width, text.height));
}

void CopiedPillView::startSpinnerAnimation() {
    // Adding the animation again under the same key would restart the turn and make the spinner
    // jump when loading is configured twice.
    if (spinnerLayer_->animation(spinnerAnimationKey)) return;
    platform::BasicAnimation turn;
    turn.keyPath = "transform.rotation.z";
    turn.fromValue = 0;
    // A negative angle turns clockwise where y points up.
    turn.toValue = -2 * std::numbers::pi;
    turn.duration = 0.75;
    turn.repeatCount = platform::BasicAnimation::forever;
    turn.removedOnCompletion = false;
    spinnerLayer_->addAnimation(turn, spinnerAnimationKey);
}

void CopiedPillView::updateContentsScale() {
    // Runs when the view's window changes, as these layers were created by hand and do not pick up
    // the window's scale themselves.
    const double scale = backingScaleFactor(*view_);
    glowLayer_->setContentsScale(scale);
    backgroundLayer_->setContentsScale(scale);
    spinnerLayer_->setContentsScale(scale);
}

}  // namespace lv

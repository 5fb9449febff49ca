#pragma once

// The steps of a declarative-view redraw, shared by the host's files: HostingLayout.cpp builds
// and places the tree (proposal down, sizes up, placement), HostingDraw.cpp draws and dumps it,
// SimHosting.cpp runs the host and takes a person's pointer.

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "Platform/Sim/Screen/SimHosting.hpp"

typedef struct _cairo cairo_t;

namespace lv::sim {

// The declared views' vocabulary, as the host's files write it.
using platform::ui::Alignment;
using platform::ui::Color;
using platform::ui::HAlign;
using platform::ui::NamedColor;
using platform::ui::Node;
using platform::ui::NodePtr;
using platform::ui::VAlign;
using Kind = Node::Kind;

platform::Font hostingSystemFont(const platform::ui::Font& f);

// What a redraw's build reads beyond the tree: the pointer's state, the clock, the animations
// (values shown mid-animation replace the declared ones) and the scroll views' offsets.
struct HostedBuild {
    std::function<platform::ui::Interaction(const std::string&)> interaction;
    double now = 0;
    HostedAnimations* animations = nullptr;
    const std::map<std::string, double>* scrollOffsets = nullptr;
};

// Step 1: the tree of this redraw, with identities and inherited values.
void buildHostedTree(LaidOutView& out, const platform::ui::NodePtr& node, ViewEnvironment env,
                     const HostedBuild& build);
// Steps 2 and 3: sizes for the proposal of the whole host, then placement from its top-left.
void placeHostedTree(LaidOutView& root, Size size);

// The size the laid-out tree takes when offered no bounds in either axis.
Size idealHostedSize(LaidOutView& root);

// A slider's stops: a value kept within its range and moved to the nearest step; where its
// knob's centre lies for the value shown, and the value whose knob centre lies at `x`.
double snapSliderValue(const Node& slider, double value);
double sliderKnobX(const LaidOutView& slider, double value);
double sliderValueAt(const LaidOutView& slider, double x);
constexpr double kSliderKnob = 16;

void drawView(cairo_t* cr, const LaidOutView& v);
// How many times its height a system symbol is wide.
double symbolWidthFactor(const std::string& name);
// One view per line, indented by depth, with its frame.
void dumpView(std::ostringstream& out, const LaidOutView& v, int depth);

}  // namespace lv::sim

#pragma once

#include <cstdint>
#include <variant>

#include "Platform/Geometry.hpp"

namespace lv {

// What to select around the point: a run of sentences, a span between two points, one sentence
// or one paragraph.
class SelectionUnit {
public:
    struct SentenceSpan {
        std::int64_t count;
    };
    struct RangeFrom {
        Point start;
    };
    struct Sentence {};
    struct Paragraph {};

    static SelectionUnit sentenceSpan(std::int64_t count) {
        return SelectionUnit(SentenceSpan{count});
    }
    static SelectionUnit range(Point start) { return SelectionUnit(RangeFrom{start}); }
    static SelectionUnit sentence() { return SelectionUnit(Sentence{}); }
    static SelectionUnit paragraph() { return SelectionUnit(Paragraph{}); }

    bool isSentence() const { return std::holds_alternative<Sentence>(v_); }
    bool isParagraph() const { return std::holds_alternative<Paragraph>(v_); }
    const SentenceSpan* span() const { return std::get_if<SentenceSpan>(&v_); }
    const RangeFrom* rangeStart() const { return std::get_if<RangeFrom>(&v_); }

    // Payloads compare as doubles, so a coordinate that is not a number never equals anything.
    friend bool operator==(const SelectionUnit& a, const SelectionUnit& b) {
        if (a.v_.index() != b.v_.index()) return false;
        if (auto* s = a.span()) return s->count == b.span()->count;
        if (auto* r = a.rangeStart())
            return r->start.x == b.rangeStart()->start.x && r->start.y == b.rangeStart()->start.y;
        return true;
    }

    // The case name as the logs and the self-check print it.
    const char* caseName() const {
        // One overload per case, so reordering the cases cannot mislabel one.
        struct Name {
            const char* operator()(const SentenceSpan&) const { return "sentenceSpan"; }
            const char* operator()(const RangeFrom&) const { return "range"; }
            const char* operator()(const Sentence&) const { return "sentence"; }
            const char* operator()(const Paragraph&) const { return "paragraph"; }
        };
        return std::visit(Name{}, v_);
    }

private:
    using Storage = std::variant<SentenceSpan, RangeFrom, Sentence, Paragraph>;
    explicit SelectionUnit(Storage v) : v_(v) {}
    Storage v_;
};

}  // namespace lv

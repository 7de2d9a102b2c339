// Shared pieces of the chart construction tests: a text to point Boxes at,
// hand-built trees, and the token file read back as readable lines.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "construct/layout.h"
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "state/appstate.h"
#include "state/options.h"
#include "tokens/tokenfile.h"

namespace construct_test {

struct Range {
    int32_t start = 0;
    int32_t end = 0;
};

// Appends a text to the input buffer (between quotes, as a design holds it)
// and gives its range.
inline Range text(const std::string& s) {
    std::vector<uint8_t>& b = input.buffer;
    if (!b.empty() && b.back() == 0) b.pop_back();
    b.push_back('"');
    Range r{int32_t(b.size()), int32_t(b.size() + s.size())};
    b.insert(b.end(), s.begin(), s.end());
    b.push_back('"');
    input.input_length = int16_t(b.size());
    b.push_back(0);
    return r;
}

using BoxPtr = std::unique_ptr<Box>;

inline BoxPtr make(BoxKind kind, Range r) {
    auto b = std::make_unique<Box>();
    b->kind = kind;
    b->text_start = r.start;
    b->text_end = r.end;
    return b;
}

// Links boxes into one sequence and gives its head.
inline BoxPtr link(std::vector<BoxPtr>& boxes) {
    BoxPtr head;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        (*it)->next = std::move(head);
        head = std::move(*it);
    }
    return head;
}

template <typename... Boxes>
BoxPtr seq(Boxes&&... boxes) {
    std::vector<BoxPtr> v;
    (v.push_back(std::move(boxes)), ...);
    return link(v);
}

inline BoxPtr simple(const std::string& s) { return make(box_simple, text(s)); }

inline BoxPtr loop(BoxKind kind, const std::string& s, BoxPtr body) {
    BoxPtr b = make(kind, text(s));
    b->body = std::move(body);
    return b;
}

inline BoxPtr block(const std::string& head, BoxPtr body, const std::string& foot) {
    BoxPtr b = loop(box_block, head, std::move(body));
    Range f = text(foot);
    b->foot_start = f.start;
    b->foot_end = f.end;
    return b;
}

// An if box; an empty label string means no label (range 0, 0).
inline BoxPtr if_box(const std::string& cond, const std::string& then_label, BoxPtr then_body,
                     const std::string& else_label, BoxPtr else_body) {
    BoxPtr b = make(box_if, text(cond));
    if (!then_label.empty()) {
        Range r = text(then_label);
        b->then_start = r.start;
        b->then_end = r.end;
    }
    if (!else_label.empty()) {
        Range r = text(else_label);
        b->else_start = r.start;
        b->else_end = r.end;
    }
    b->then_body = std::move(then_body);
    b->else_body = std::move(else_body);
    return b;
}

struct Arm {
    std::string label;
    BoxPtr body;
};

template <typename... Arms>
BoxPtr case_box(const std::string& selector, Arms&&... arms_in) {
    std::vector<Arm> arms;
    (arms.push_back(std::move(arms_in)), ...);
    BoxPtr b = make(box_case, text(selector));
    std::unique_ptr<CaseArm>* slot = &b->arms;
    for (Arm& a : arms) {
        auto arm = std::make_unique<CaseArm>();
        Range r = text(a.label);
        arm->text_start = r.start;
        arm->text_end = r.end;
        arm->body = std::move(a.body);
        *slot = std::move(arm);
        slot = &(*slot)->next;
    }
    return b;
}

// The token file as lines: "moveto H V", "drawtext COUNT TEXT", ...
std::vector<std::string> token_lines();

// Sets the line width (and sideways flag) and derives the geometry from it.
void use_line_width(int16_t line_width, int16_t sideways = 0);

// Every construction test starts from the program's initial state with an
// empty input text and "\qx.tok" open for writing.
struct ConstructTest : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
};

// Runs the five layout walks on a root sequence as the driver does, with the
// chart size already large enough; gives the length need.
int32_t lay_out(Box* root);

}  // namespace construct_test

// Releasing Box trees. A design may hold thousands of Boxes in one sequence
// or nest thousands deep, so nothing here recurses along the tree: nested
// Boxes are moved one at a time in front of their owner on one pending
// chain, and a Box is released only once it holds nothing, so its own
// destructor has no work left. No memory is needed to free memory.
#include "frontend/box.h"

TreeState tree;

namespace {

// Drops the leading arms that have no Boxes left; each goes with its
// successor already taken from it.
void drop_empty_arms(std::unique_ptr<CaseArm>& arms) {
    while (arms && !arms->body) arms = std::move(arms->next);
}

// The slot of the first Box still nested in b, or null when none is left.
std::unique_ptr<Box>* first_nested_slot(Box& b) {
    if (b.body) return &b.body;
    if (b.then_body) return &b.then_body;
    if (b.else_body) return &b.else_body;
    drop_empty_arms(b.arms);
    if (b.arms) return &b.arms->body;
    return nullptr;
}

}  // namespace

void free_boxes(std::unique_ptr<Box>& slot) {
    std::unique_ptr<Box> pending = std::move(slot);
    while (pending) {
        if (std::unique_ptr<Box>* nested = first_nested_slot(*pending)) {
            std::unique_ptr<Box> first = std::move(*nested);
            *nested = std::move(first->next);
            first->next = std::move(pending);
            pending = std::move(first);
            continue;
        }
        pending = std::move(pending->next);
    }
}

void reset(TreeState& t) { free_boxes(t.root); }

void free_arms(std::unique_ptr<CaseArm>& slot) {
    while (slot) {
        free_boxes(slot->body);
        slot = std::move(slot->next);
    }
}

Box::~Box() {
    free_boxes(body);
    free_boxes(then_body);
    free_boxes(else_body);
    free_arms(arms);
    free_boxes(next);
}

CaseArm::~CaseArm() {
    free_boxes(body);
    free_arms(next);
}

// The parsed chart: a tree of Box records. Texts are positions into the
// loaded input text, never copies.
#pragma once
#include <cstdint>
#include <memory>

enum BoxKind : int16_t {
    box_title = 0, box_simple = 1, box_call = 2, box_goto = 3, box_for = 4,
    box_repeat = 5, box_block = 6, box_if = 7, box_case = 8,
};

struct Box;

struct CaseArm {
    std::unique_ptr<CaseArm> next = {};
    std::unique_ptr<Box> body = {};
    uint16_t stretch = 0;
    uint16_t width = 0;
    uint16_t length = 0;
    int32_t text_start = 0;          // the arm's label
    int32_t text_end = 0;
    uint16_t text_height = 0;
    ~CaseArm();                      // releases iteratively through free_arms
};

// One record for every kind; the fields of the three extensions are used
// only by the kinds that carry them.
struct Box {
    std::unique_ptr<Box> next = {};
    int32_t text_start = 0;
    int32_t text_end = 0;
    uint16_t text_height = 0;
    uint16_t box_width = 0;
    uint16_t box_length = 0;
    BoxKind kind = box_simple;

    // for, repeat, block
    uint16_t head_length = 0;        // also if and case
    std::unique_ptr<Box> body = {};
    uint16_t body_stretch = 0;
    uint16_t body_width = 0;
    int32_t foot_start = 0;          // block only
    int32_t foot_end = 0;
    uint16_t foot_height = 0;
    uint16_t foot_length = 0;

    // if
    std::unique_ptr<Box> then_body = {};
    uint16_t then_stretch = 0;
    uint16_t then_width = 0;
    uint16_t then_length = 0;
    int32_t then_start = 0;
    int32_t then_end = 0;
    std::unique_ptr<Box> else_body = {};
    uint16_t else_stretch = 0;
    uint16_t else_width = 0;
    uint16_t else_length = 0;
    int32_t else_start = 0;
    int32_t else_end = 0;

    // case
    std::unique_ptr<CaseArm> arms = {};
    uint16_t arm_stretch_max = 0;
    uint16_t arm_stretch_total = 0;
    uint16_t arms_width = 0;
    uint16_t text_band_length = 0;

    ~Box();                          // releases its nested sequences and its successors iteratively
};

// Frees a sequence and everything under it; the slot becomes null.
void free_boxes(std::unique_ptr<Box>& slot);
void free_arms(std::unique_ptr<CaseArm>& slot);

struct TreeState {
    std::unique_ptr<Box> root = {};  // the tree of the current build; null otherwise
};
extern TreeState tree;
void reset(TreeState& t);            // frees the tree

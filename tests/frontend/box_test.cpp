// Releasing Box trees, and designs of the largest size nested as deep as
// they can go.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "frontend_fixture.h"

namespace {

using Boxes = FrontEnd;

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A chain of Boxes each nested in the body of the one before.
std::unique_ptr<Box> nested_chain(size_t depth, BoxKind kind) {
    std::unique_ptr<Box> root;
    std::unique_ptr<Box>* slot = &root;
    for (size_t i = 0; i < depth; ++i) {
        *slot = std::make_unique<Box>();
        (*slot)->kind = kind;
        if (kind == box_if) {
            (*slot)->else_body = std::make_unique<Box>();
            slot = &(*slot)->then_body;
        } else if (kind == box_case) {
            (*slot)->arms = std::make_unique<CaseArm>();
            (*slot)->arms->next = std::make_unique<CaseArm>();
            slot = &(*slot)->arms->next->body;
        } else {
            slot = &(*slot)->body;
        }
    }
    return root;
}

TEST_F(Boxes, FreeingAnEmptySequenceOnlyClearsTheSlot) {
    std::unique_ptr<Box> slot;
    free_boxes(slot);
    EXPECT_EQ(slot, nullptr);
    std::unique_ptr<CaseArm> arms;
    free_arms(arms);
    EXPECT_EQ(arms, nullptr);
}

// Far more than a design can hold, so that any recursion along the tree
// would run out of stack long before the end.
TEST_F(Boxes, LongSequencesAndDeepNestingAreReleasedWithoutRecursion) {
    constexpr size_t many = 1000000;
    for (BoxKind kind : {box_for, box_if, box_case}) {
        SCOPED_TRACE(kind);
        tree.root = nested_chain(many, kind);
        free_boxes(tree.root);
        EXPECT_EQ(tree.root, nullptr);
    }
    std::unique_ptr<Box> sequence;
    std::unique_ptr<Box>* slot = &sequence;
    for (size_t i = 0; i < many; ++i) {
        *slot = std::make_unique<Box>();
        slot = &(*slot)->next;
    }
    sequence.reset();  // the destructor alone must cope as well
    std::unique_ptr<CaseArm> arms;
    std::unique_ptr<CaseArm>* arm_slot = &arms;
    for (size_t i = 0; i < many; ++i) {
        *arm_slot = std::make_unique<CaseArm>();
        (*arm_slot)->body = nested_chain(1, box_repeat);
        arm_slot = &(*arm_slot)->next;
    }
    free_arms(arms);
    EXPECT_EQ(arms, nullptr);
}

TEST_F(Boxes, TheLongestSequenceOfTheLargestDesignParsesAndFrees) {
    use_text(repeated("\"\"", 13999) + "\n");
    ASSERT_NE(parse_design(tree.root, input), 0);
    size_t count = 0;
    for (const Box* b = tree.root.get(); b; b = b->next.get()) ++count;
    EXPECT_EQ(count, 13999u);
    free_boxes(tree.root);
    EXPECT_EQ(tree.root, nullptr);
}

struct DeepCase {
    std::string open;
    std::string inner;
    std::string close;
};

// Nesting as deep as 27999 bytes allow, closed (the parse succeeds) or left
// open (the error is found at the deepest point).
TEST_F(Boxes, TheDeepestNestingOfTheLargestDesignParses) {
    const DeepCase cases[] = {
        {"begin", "\"\"", "end"},
        {"if\"\"then ", "\"\"", "endif "},
        {"repeat ", "\"\"", "until\"\""},
        {"case\"\"of\"\":\"\":", "\"\"", "endcase "},
        {"if\"\"then\"\"else ", "\"\"", "endif "},
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.open);
        size_t depth = (27999 - c.inner.size()) / (c.open.size() + c.close.size());
        SetUp();
        use_text(repeated(c.open, depth) + c.inner + repeated(c.close, depth));
        ASSERT_LE(input.input_length, 27999);
        EXPECT_NE(parse_design(tree.root, input), 0);
        reset(tree);

        SetUp();
        depth = (27999 - 1) / c.open.size();
        use_text(repeated(c.open, depth) + "x");
        EXPECT_EQ(parse_design(tree.root, input), 0);
        EXPECT_EQ(scan.scan_pos, input.input_length - 1);
        reset(tree);
        TearDown();
    }
}

}  // namespace

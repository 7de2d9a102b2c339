// What a function's chart is made of before it is written as a design: the
// boxes of the structure chart as plain records, built by the readers of
// each language and written by one writer in the prettifier's layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class StepKind : uint8_t {
    simple,       // a statement: "text"
    call,         // call "text"
    jump,         // goto "text": return, break, continue, raise, goto
    decision,     // if "text" then "yes" : body else "no" : other endif
    selection,    // case "text" of, one arm a label
    while_loop,   // while "text" do body endwhile
    for_loop,     // for "text" do body endfor
    repeat_loop,  // repeat body until "text"
    block,        // block "text" body endblock "foot"
};

struct Arm;

struct Step {
    StepKind kind = StepKind::simple;
    std::string text = {};         // the box's text, already folded (see fold_text)
    std::string foot = {};         // block: the text of its foot band
    std::vector<Step> body = {};   // loops and blocks: the body; decision: the yes branch
    std::vector<Step> other = {};  // decision: the no branch
    // selection: at least two. (No "= {}": Arm is not complete here, and
    // a vector starts empty all the same.)
    std::vector<Arm> arms;
};

struct Arm {
    std::string label = {};
    std::vector<Step> body = {};
};

// A source text as one box text: every run of white space or control
// characters becomes one space, none at either end; a double quote, which
// a quoted text cannot hold, becomes two apostrophes; bytes that are not
// UTF-8 become U+FFFD, so the design is UTF-8 throughout.
std::string fold_text(const std::string& source);

// The design of one function in the normal layout the prettifier writes:
// the title line, then the steps, two spaces a level, one line break after
// each line. An empty sequence of steps becomes one empty box, because a
// design needs one statement.
std::string write_design(const std::string& title, const std::vector<Step>& steps);

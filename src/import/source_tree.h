// The syntax tree tree-sitter gives of a source file, and what the readers
// of each language share while they walk it.
#pragma once
#include <tree_sitter/api.h>
#include <memory>
#include <string>
#include <vector>
#include "import/import.h"
#include "import/steps.h"

struct ParserCloser {
    void operator()(TSParser* p) const { ts_parser_delete(p); }
};
struct TreeCloser {
    void operator()(TSTree* t) const { ts_tree_delete(t); }
};
using ParserPtr = std::unique_ptr<TSParser, ParserCloser>;
using TreePtr = std::unique_ptr<TSTree, TreeCloser>;

// One function's walk: the source, the settings, how deep the walk is, and
// the reason it gave up, if it did.
struct Walk {
    const std::string& source;
    const ImportSettings& settings;
    int depth = 0;
    std::string refusal = {};
};

// A walk one level deeper while it lives; entering past the deepest
// nesting refuses the function.
struct Deeper {
    explicit Deeper(Walk& w) : walk(w) {
        ++walk.depth;
        if (walk.depth > deepest_nesting && walk.refusal.empty())
            walk.refusal = "nests deeper than " + std::to_string(deepest_nesting) + " levels";
    }
    ~Deeper() { --walk.depth; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
    bool too_deep() const { return !walk.refusal.empty(); }
    Walk& walk;
};

bool is_type(TSNode n, const char* type);
TSNode field(TSNode n, const char* name);
// The node's source, as it stands, and folded into one box text.
std::string raw_text(const std::string& source, TSNode n);
std::string raw_between(const std::string& source, uint32_t start, uint32_t end);
std::string text_of(const std::string& source, TSNode n);
// The named children, in order.
std::vector<TSNode> named_children(TSNode n);
// The first child (named or not) of a type, or a null node.
TSNode child_of_type(TSNode n, const char* type);
uint32_t line_of(TSNode n);
// Whether a comment stands on a line of its own: nothing before it on its
// line since the statement before it.
bool stands_alone(TSNode comment, TSNode before);
// A comment's words in brackets, its markers taken off.
std::string comment_box_text(const std::string& comment);
bool is_comment(TSNode n);
// A step of a kind with its text.
Step make(StepKind kind, std::string text);
// A comment met among the statements: with --comments, one standing alone
// becomes a box of its own; any other is dropped. False when n is no comment.
bool took_comment(const Walk& w, TSNode n, TSNode before, std::vector<Step>& out);

// The readers of each language: the language's tree-sitter grammar, and
// what they find in a tree.
struct FoundFunction {
    TSNode node = {};
    std::string name = {};
};
const TSLanguage* c_language();
const TSLanguage* python_language();
std::vector<FoundFunction> c_functions(TSNode root, const std::string& source);
std::vector<FoundFunction> python_functions(TSNode root, const std::string& source);
// The title of a function's design and its steps; refusal in walk when it gives up.
std::string c_title(const std::string& source, TSNode function);
std::vector<Step> c_steps(Walk& walk, TSNode function);
// A method's title and a nested function's name the class or function around it.
std::string python_title(const std::string& source, const FoundFunction& function);
std::vector<Step> python_steps(Walk& walk, TSNode function);

// Small views of tree-sitter's nodes that both readers use.
#include "import/source_tree.h"
#include <cstring>

// The null test comes first, so ts_node_type is not asked about a null node and a missing field
// matches no type.
bool is_type(TSNode n, const char* type) { return !ts_node_is_null(n) && std::strcmp(ts_node_type(n), type) == 0; }

TSNode field(TSNode n, const char* name) {
    return ts_node_child_by_field_name(n, name, static_cast<uint32_t>(std::strlen(name)));
}

// The range is half open and clamped to the source: in a source of 10 bytes, 8 to 20 gives the
// last 2 bytes. The test on start also keeps substr from throwing.
std::string raw_between(const std::string& source, uint32_t start, uint32_t end) {
    if (start >= end || start >= source.size()) return {};
    return source.substr(start, std::min<size_t>(end, source.size()) - start);
}

std::string raw_text(const std::string& source, TSNode n) {
    if (ts_node_is_null(n)) return {};
    return raw_between(source, ts_node_start_byte(n), ts_node_end_byte(n));
}

std::string text_of(const std::string& source, TSNode n) { return fold_text(raw_text(source, n)); }

namespace {

struct CursorCloser {
    TSTreeCursor& cursor;
    ~CursorCloser() { ts_tree_cursor_delete(&cursor); }
};

}  // namespace

// Walked with a cursor: asking for the i-th child counts from the first
// each time, which makes a file of many thousand declarations slow.
std::vector<TSNode> named_children(TSNode n) {
    std::vector<TSNode> out;
    if (ts_node_is_null(n)) return out;
    out.reserve(ts_node_named_child_count(n));
    TSTreeCursor cursor = ts_tree_cursor_new(n);
    // Declared after the cursor, so the cursor is deleted on each return below, and also if
    // push_back throws.
    CursorCloser closer{cursor};
    // On failure the cursor still stands on n itself; going on would list n as its own child.
    if (!ts_tree_cursor_goto_first_child(&cursor)) return out;
    do {
        TSNode c = ts_tree_cursor_current_node(&cursor);
        // The cursor also stops at unnamed nodes such as punctuation, which the count reserved
        // above leaves out.
        if (ts_node_is_named(c)) out.push_back(c);
    } while (ts_tree_cursor_goto_next_sibling(&cursor));
    return out;
}

TSNode child_of_type(TSNode n, const char* type) {
    if (ts_node_is_null(n)) return TSNode{};
    TSTreeCursor cursor = ts_tree_cursor_new(n);
    CursorCloser closer{cursor};
    if (!ts_tree_cursor_goto_first_child(&cursor)) return TSNode{};
    do {
        TSNode c = ts_tree_cursor_current_node(&cursor);
        // The node may outlive the cursor, since it refers to the tree; the tree must stay alive
        // as long as the node is used.
        if (is_type(c, type)) return c;
    } while (ts_tree_cursor_goto_next_sibling(&cursor));
    return TSNode{};
}

// Tree-sitter counts rows from 0, readers of a file count lines from 1.
uint32_t line_of(TSNode n) { return ts_node_start_point(n).row + 1; }

bool stands_alone(TSNode comment, TSNode before) {
    if (ts_node_is_null(before)) return true;
    // A node that ends on row 4 makes a comment starting on row 4 a trailing one; a comment
    // starting on row 5 stands alone.
    return ts_node_start_point(comment).row > ts_node_end_point(before).row;
}

namespace {

// Searching backwards from position 0 can match at the very start and nowhere else, so the rest of
// the string is not scanned.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A block comment's lines without the stars that begin them.
std::string without_leading_stars(const std::string& body) {
    std::string out;
    bool line_start = true;
    for (char c : body) {
        // Blanks leave line_start set, so a star after indentation still counts as leading. One
        // star a line is dropped: "\n * a * b" becomes "\n  a * b".
        if (line_start && (c == ' ' || c == '\t')) {
            out += c;
            continue;
        }
        if (line_start && c == '*') {
            line_start = false;
            continue;
        }
        line_start = c == '\n';
        out += c;
    }
    return out;
}

}  // namespace

std::string comment_box_text(const std::string& comment) {
    std::string body = comment;
    if (starts_with(body, "//")) {
        body = body.substr(2);
    } else if (starts_with(body, "/*")) {
        body = body.substr(2);
        // The closing marker is looked for after the opening one is gone, so the two cannot share
        // a star.
        if (body.size() >= 2 && body.compare(body.size() - 2, 2, "*/") == 0) body.resize(body.size() - 2);
        body = without_leading_stars(body);
    } else {
        while (!body.empty() && body[0] == '#') body.erase(0, 1);
    }
    // Folding joins the lines and trims the ends: a block comment with the lines "a" and "* b"
    // becomes "(a b)", and an empty comment becomes "()".
    return "(" + fold_text(body) + ")";
}

bool is_comment(TSNode n) { return is_type(n, "comment"); }

Step make(StepKind kind, std::string text) {
    Step s;
    s.kind = kind;
    s.text = std::move(text);
    return s;
}

bool took_comment(const Walk& w, TSNode n, TSNode before, std::vector<Step>& out) {
    if (!is_comment(n)) return false;
    // A dropped comment still returns true: the result tells that n was a comment, not that a step
    // was added.
    if (w.settings.comments && stands_alone(n, before))
        out.push_back(make(StepKind::simple, comment_box_text(raw_text(w.source, n))));
    return true;
}

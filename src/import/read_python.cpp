// Python functions as charts: each statement of the body becomes a box in
// the order of the source; nested functions and classes are calls of their
// own designs.
#include "import/source_tree.h"

extern "C" const TSLanguage* tree_sitter_python(void);

const TSLanguage* python_language() { return tree_sitter_python(); }

namespace {



// The definition a decorated definition decorates.
TSNode undecorated(TSNode n) {
    if (!is_type(n, "decorated_definition")) return n;
    return field(n, "definition");
}

// A compound statement's header: its source from its start to the colon
// before the block, without the colon ("with open(f) as g", "except E").
std::string header_text(const std::string& source, TSNode n, TSNode block) {
    if (ts_node_is_null(block)) return text_of(source, n);
    std::string raw = raw_between(source, ts_node_start_byte(n), ts_node_start_byte(block));
    // A comment after the colon belongs to the block, not the header.
    size_t colon = raw.rfind(':');
    if (colon != std::string::npos) raw.resize(colon);
    return fold_text(raw);
}

std::string parameters_text(const std::string& source, TSNode function) {
    return text_of(source, field(function, "parameters"));
}

bool is_docstring(TSNode n) {
    if (!is_type(n, "expression_statement") || ts_node_named_child_count(n) != 1) return false;
    return is_type(ts_node_named_child(n, 0), "string");
}

// A docstring as a comment box: its words without the quotes around them.
std::string docstring_box_text(const std::string& source, TSNode statement) {
    std::string words;
    for (TSNode part : named_children(ts_node_named_child(statement, 0)))
        if (is_type(part, "string_content")) words += raw_text(source, part);
    return "(" + fold_text(words) + ")";
}

bool is_call_statement(TSNode n) {
    if (!is_type(n, "expression_statement") || ts_node_named_child_count(n) != 1) return false;
    TSNode inside = ts_node_named_child(n, 0);
    return is_type(inside, "call") || (is_type(inside, "await") && is_type(ts_node_named_child(inside, 0), "call"));
}

bool is_jump(TSNode n) {
    return is_type(n, "return_statement") || is_type(n, "break_statement") || is_type(n, "continue_statement") ||
           is_type(n, "raise_statement");
}

void add_statement(Walk& w, TSNode n, TSNode before, std::vector<Step>& out);

void add_statements(Walk& w, const std::vector<TSNode>& statements, std::vector<Step>& out, bool first_of_body) {
    TSNode before = {};
    for (TSNode s : statements) {
        if (first_of_body && ts_node_is_null(before) && is_docstring(s)) {
            if (w.settings.comments) out.push_back(make(StepKind::simple, docstring_box_text(w.source, s)));
            before = s;
            continue;
        }
        add_statement(w, s, before, out);
        if (!w.refusal.empty()) return;
        before = s;
    }
}

std::vector<Step> block(Walk& w, TSNode n) {
    std::vector<Step> out;
    if (!ts_node_is_null(n)) add_statements(w, named_children(n), out, false);
    return out;
}

// The statements of a clause (else, elif, except, finally, case): those of
// its block.
TSNode block_of(TSNode clause) {
    TSNode b = field(clause, "body");
    if (!ts_node_is_null(b)) return b;
    b = field(clause, "consequence");
    if (!ts_node_is_null(b)) return b;
    for (TSNode c : named_children(clause))
        if (is_type(c, "block")) return c;
    return TSNode{};
}

// if / elif / else: each elif the if of the no branch before it.
Step decision(Walk& w, TSNode n) {
    Step top = make(StepKind::decision, text_of(w.source, field(n, "condition")));
    top.body = block(w, field(n, "consequence"));
    std::vector<TSNode> alternatives;
    for (TSNode c : named_children(n))
        if (is_type(c, "elif_clause") || is_type(c, "else_clause")) alternatives.push_back(c);
    // Each elif nests one level deeper in the chart.
    if (w.depth + int(alternatives.size()) > deepest_nesting) {
        w.refusal = "nests deeper than " + std::to_string(deepest_nesting) + " levels";
        return top;
    }
    // Built from the last clause back, so no walk of the chain recurses.
    std::vector<Step> tail;
    for (size_t i = alternatives.size(); i-- > 0;) {
        TSNode c = alternatives[i];
        if (is_type(c, "else_clause")) {
            tail = block(w, block_of(c));
            continue;
        }
        Step elif = make(StepKind::decision, text_of(w.source, field(c, "condition")));
        elif.body = block(w, field(c, "consequence"));
        elif.other = std::move(tail);
        tail.clear();
        tail.push_back(std::move(elif));
    }
    top.other = std::move(tail);
    return top;
}

// A loop's else clause runs when the loop ends without a break.
void add_loop_else(Walk& w, TSNode loop, std::vector<Step>& out) {
    TSNode alternative = field(loop, "alternative");
    if (ts_node_is_null(alternative)) return;
    Step s = make(StepKind::block, "else (no break)");
    s.body = block(w, block_of(alternative));
    out.push_back(std::move(s));
}

// "if c: break" with nothing else: the test of a loop that ends at its foot.
bool is_final_break_test(TSNode n) {
    if (!is_type(n, "if_statement")) return false;
    if (!ts_node_is_null(field(n, "alternative"))) return false;
    std::vector<TSNode> inside = named_children(field(n, "consequence"));
    return inside.size() == 1 && is_type(inside[0], "break_statement");
}

void add_while(Walk& w, TSNode n, std::vector<Step>& out) {
    TSNode condition = field(n, "condition");
    std::vector<TSNode> body = named_children(field(n, "body"));
    size_t last = body.size();
    while (last > 0 && is_comment(body[last - 1])) --last;
    if (is_type(condition, "true") && last > 0 && is_final_break_test(body[last - 1])) {
        TSNode test = body[last - 1];
        Step s = make(StepKind::repeat_loop, text_of(w.source, field(test, "condition")));
        body.erase(body.begin() + static_cast<std::ptrdiff_t>(last - 1));
        add_statements(w, body, s.body, false);
        out.push_back(std::move(s));
        add_loop_else(w, n, out);
        return;
    }
    Step s = make(StepKind::while_loop, text_of(w.source, condition));
    add_statements(w, body, s.body, false);
    out.push_back(std::move(s));
    add_loop_else(w, n, out);
}

void add_for(Walk& w, TSNode n, std::vector<Step>& out) {
    TSNode left = field(n, "left");
    TSNode right = field(n, "right");
    std::string header = ts_node_is_null(left) || ts_node_is_null(right)
                             ? header_text(w.source, n, field(n, "body"))
                             : fold_text(raw_between(w.source, ts_node_start_byte(left), ts_node_end_byte(right)));
    Step s = make(StepKind::for_loop, header);
    s.body = block(w, field(n, "body"));
    out.push_back(std::move(s));
    add_loop_else(w, n, out);
}

// match / case: one arm a case clause, its pattern (and guard) the label.
void add_match(Walk& w, TSNode n, std::vector<Step>& out) {
    std::string subject;
    TSNode body = field(n, "body");
    if (ts_node_is_null(body)) return;
    subject = fold_text(raw_between(w.source, ts_node_start_byte(n) + 5, ts_node_start_byte(body)));
    while (!subject.empty() && (subject.back() == ':' || subject.back() == ' ')) subject.pop_back();
    Step s = make(StepKind::selection, subject);
    for (TSNode c : named_children(body)) {
        if (!is_type(c, "case_clause")) continue;
        TSNode consequence = field(c, "consequence");
        Arm arm;
        std::string label = header_text(w.source, c, consequence);
        if (label.rfind("case", 0) == 0) label = fold_text(label.substr(4));
        arm.label = label;
        arm.body = block(w, consequence);
        s.arms.push_back(std::move(arm));
    }
    // A case of the chart has two arms at least; a match with no case at
    // all (which parses where the cases are comments) is its header alone.
    if (s.arms.empty()) {
        out.push_back(make(StepKind::simple, "match " + s.text));
        return;
    }
    if (s.arms.size() == 1) {
        Arm filler;
        filler.label = "other";
        s.arms.push_back(std::move(filler));
    }
    out.push_back(std::move(s));
}

// try: a block for the body and one for each clause after it.
void add_try(Walk& w, TSNode n, std::vector<Step>& out) {
    Step body = make(StepKind::block, "try");
    body.body = block(w, field(n, "body"));
    out.push_back(std::move(body));
    for (TSNode c : named_children(n)) {
        const bool handler = is_type(c, "except_clause") || is_type(c, "except_group_clause");
        const bool tail = is_type(c, "else_clause") || is_type(c, "finally_clause");
        if (!handler && !tail) continue;
        TSNode b = block_of(c);
        Step s = make(StepKind::block, header_text(w.source, c, b));
        s.body = block(w, b);
        out.push_back(std::move(s));
    }
}

void add_definition(Walk& w, TSNode n, std::vector<Step>& out) {
    TSNode d = undecorated(n);
    const std::string name = text_of(w.source, field(d, "name"));
    if (is_type(d, "class_definition")) {
        TSNode bases = field(d, "superclasses");
        out.push_back(make(StepKind::call, "class " + name + text_of(w.source, bases)));
        return;
    }
    out.push_back(make(StepKind::call, "def " + name + parameters_text(w.source, d)));
}

void add_statement(Walk& w, TSNode n, TSNode before, std::vector<Step>& out) {
    Deeper deeper(w);
    if (deeper.too_deep()) return;
    const std::string& src = w.source;
    if (took_comment(w, n, before, out)) return;
    if (is_call_statement(n)) {
        out.push_back(make(StepKind::call, text_of(src, n)));
        return;
    }
    if (is_jump(n)) {
        out.push_back(make(StepKind::jump, text_of(src, n)));
        return;
    }
    if (is_type(n, "if_statement")) {
        out.push_back(decision(w, n));
        return;
    }
    if (is_type(n, "while_statement")) {
        add_while(w, n, out);
        return;
    }
    if (is_type(n, "for_statement")) {
        add_for(w, n, out);
        return;
    }
    if (is_type(n, "match_statement")) {
        add_match(w, n, out);
        return;
    }
    if (is_type(n, "try_statement")) {
        add_try(w, n, out);
        return;
    }
    if (is_type(n, "with_statement")) {
        TSNode body = field(n, "body");
        Step s = make(StepKind::block, header_text(src, n, body));
        s.body = block(w, body);
        out.push_back(std::move(s));
        return;
    }
    if (is_type(n, "function_definition") || is_type(n, "class_definition") ||
        is_type(n, "decorated_definition")) {
        add_definition(w, n, out);
        return;
    }
    out.push_back(make(StepKind::simple, text_of(src, n)));
}

struct Pending {
    TSNode node;
    std::string prefix;   // the names of the definitions around it, each with a dot
};

}  // namespace

std::vector<FoundFunction> python_functions(TSNode root, const std::string& source) {
    std::vector<FoundFunction> found;
    std::vector<Pending> pending{{root, ""}};
    while (!pending.empty()) {
        Pending p = pending.back();
        pending.pop_back();
        std::string prefix = p.prefix;
        if (is_type(p.node, "function_definition") || is_type(p.node, "class_definition")) {
            std::string name = p.prefix + text_of(source, field(p.node, "name"));
            if (is_type(p.node, "function_definition")) found.push_back({p.node, name});
            prefix = name + ".";
        }
        std::vector<TSNode> inside = named_children(p.node);
        for (size_t i = inside.size(); i-- > 0;)
            if (!is_comment(inside[i])) pending.push_back({inside[i], prefix});
    }
    return found;
}

std::string python_title(const std::string& source, const FoundFunction& function) {
    return function.name + parameters_text(source, function.node);
}

std::vector<Step> python_steps(Walk& walk, TSNode function) {
    std::vector<Step> steps;
    add_statements(walk, named_children(field(function, "body")), steps, true);
    return steps;
}

// C functions as charts: each statement of the body becomes a box in the
// order of the source, compound statements the constructs that match them.
#include <algorithm>
#include <cstring>
#include "import/source_tree.h"

extern "C" const TSLanguage* tree_sitter_c(void);

const TSLanguage* c_language() { return tree_sitter_c(); }

namespace {

// Folders of the file that hold definitions: conditional compilation and
// extern "C" blocks.
bool holds_definitions(TSNode n) {
    static const char* const kinds[] = {"translation_unit", "preproc_if",   "preproc_ifdef",        "preproc_else",
                                        "preproc_elif",     "preproc_elifdef", "linkage_specification",
                                        "declaration_list"};
    for (const char* k : kinds)
        if (is_type(n, k)) return true;
    return false;
}

// The declarator that holds the parameters, beneath pointers and parentheses.
TSNode function_declarator_of(TSNode function) {
    TSNode d = field(function, "declarator");
    while (!ts_node_is_null(d) && !is_type(d, "function_declarator")) d = field(d, "declarator");
    return d;
}

std::string function_name(const std::string& source, TSNode function) {
    TSNode d = function_declarator_of(function);
    if (ts_node_is_null(d)) return "function_at_line_" + std::to_string(line_of(function));
    return text_of(source, field(d, "declarator"));
}

// A statement's text without the semicolon that ends it.
std::string without_semicolon(const std::string& source, TSNode n) {
    std::string raw = raw_text(source, n);
    while (!raw.empty() && (raw.back() == ';' || raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\t'))
        raw.pop_back();
    return fold_text(raw);
}

// The text inside a parenthesised condition.
std::string condition_text(const std::string& source, TSNode parenthesized) {
    std::string raw = raw_text(source, parenthesized);
    if (is_type(parenthesized, "parenthesized_expression") && raw.size() >= 2) raw = raw.substr(1, raw.size() - 2);
    return fold_text(raw);
}


bool is_jump(TSNode n) {
    return is_type(n, "break_statement") || is_type(n, "return_statement") || is_type(n, "continue_statement") ||
           is_type(n, "goto_statement");
}

// The last statement of a sequence that is not a comment; null when none.
TSNode last_statement(const std::vector<TSNode>& statements) {
    for (size_t i = statements.size(); i-- > 0;)
        if (!is_comment(statements[i])) return statements[i];
    return TSNode{};
}

// Whether control leaves a sequence at its end rather than running on into
// what follows (a switch arm into the next).
bool ends_in_jump(std::vector<TSNode> statements) {
    for (int guard = 0; guard < deepest_nesting; ++guard) {
        TSNode last = last_statement(statements);
        if (ts_node_is_null(last)) return false;
        if (is_jump(last)) return true;
        if (!is_type(last, "compound_statement")) return false;
        statements = named_children(last);
    }
    return false;
}

void add_statement(Walk& w, TSNode n, TSNode before, std::vector<Step>& out);

void add_statements(Walk& w, const std::vector<TSNode>& statements, std::vector<Step>& out) {
    TSNode before = {};
    for (TSNode s : statements) {
        add_statement(w, s, before, out);
        if (!w.refusal.empty()) return;
        before = s;
    }
}

// The body of a loop or a branch of an if: a compound statement's
// statements, or the one statement.
std::vector<Step> branch(Walk& w, TSNode n) {
    std::vector<Step> out;
    if (ts_node_is_null(n)) return out;
    if (is_type(n, "compound_statement")) {
        add_statements(w, named_children(n), out);
    } else {
        add_statement(w, n, TSNode{}, out);
    }
    return out;
}


Step decision(Walk& w, TSNode n) {
    Step s = make(StepKind::decision, condition_text(w.source, field(n, "condition")));
    s.body = branch(w, field(n, "consequence"));
    TSNode alternative = field(n, "alternative");
    if (is_type(alternative, "else_clause")) {
        std::vector<TSNode> inside = named_children(alternative);
        TSNode statement = last_statement(inside);
        s.other = branch(w, statement);
    }
    return s;
}

// The header of a for loop: everything between its parentheses.
std::string for_header(const std::string& source, TSNode n) {
    TSNode open = child_of_type(n, "(");
    TSNode body = field(n, "body");
    if (ts_node_is_null(open) || ts_node_is_null(body)) return text_of(source, n);
    // The parenthesis that closes the header is the last before the body.
    uint32_t end = ts_node_start_byte(body);
    const uint32_t count = ts_node_child_count(n);
    for (uint32_t i = 0; i < count; ++i) {
        TSNode c = ts_node_child(n, i);
        if (is_type(c, ")") && ts_node_end_byte(c) <= ts_node_start_byte(body)) end = ts_node_start_byte(c);
    }
    return fold_text(raw_between(source, ts_node_end_byte(open), end));
}

std::string case_label(const std::string& source, TSNode case_statement) {
    TSNode value = field(case_statement, "value");
    return ts_node_is_null(value) ? std::string("default") : text_of(source, value);
}

// The statements under a case label: its named children but the value.
std::vector<TSNode> case_statements(TSNode case_statement) {
    std::vector<TSNode> out;
    TSNode value = field(case_statement, "value");
    for (TSNode c : named_children(case_statement))
        if (ts_node_is_null(value) || !ts_node_eq(c, value)) out.push_back(c);
    return out;
}

struct PendingArm {
    std::string label = {};
    bool is_default = false;
    std::vector<TSNode> statements = {};
};

// The switch body's arms: case labels with no statement of their own share
// the arm of the labels that follow them.
std::vector<PendingArm> gather_arms(const std::string& source, TSNode body) {
    std::vector<PendingArm> arms;
    PendingArm gathering;
    for (TSNode c : named_children(body)) {
        if (!is_type(c, "case_statement")) continue;
        std::string label = case_label(source, c);
        gathering.label += gathering.label.empty() ? label : ", " + label;
        gathering.is_default = gathering.is_default || ts_node_is_null(field(c, "value"));
        std::vector<TSNode> statements = case_statements(c);
        if (ts_node_is_null(last_statement(statements))) continue;   // comments alone
        gathering.statements = std::move(statements);
        arms.push_back(std::move(gathering));
        gathering = {};
    }
    if (!gathering.label.empty()) arms.push_back(std::move(gathering));
    return arms;
}

// One arm of the chart: a break that ends it is the arm's end; an arm
// whose statements run on into the next says so in a box at its end.
Arm chart_arm(Walk& w, const PendingArm& p, const PendingArm* next) {
    Arm arm;
    arm.label = p.label;
    std::vector<TSNode> statements = p.statements;
    const bool falls_through = next && !ends_in_jump(statements);
    TSNode last = last_statement(statements);
    if (is_type(last, "break_statement"))
        statements.erase(std::find_if(statements.begin(), statements.end(),
                                      [&](TSNode x) { return ts_node_eq(x, last); }));
    add_statements(w, statements, arm.body);
    if (falls_through) arm.body.push_back(make(StepKind::jump, "fall through to " + next->label));
    return arm;
}

// switch: a case, its default arm the last; a chart's case has two arms at
// least, so a switch of one gets an empty one beside it.
Step selection(Walk& w, TSNode n) {
    Step s = make(StepKind::selection, condition_text(w.source, field(n, "condition")));
    const std::vector<PendingArm> arms = gather_arms(w.source, field(n, "body"));
    if (arms.empty()) return make(StepKind::simple, "switch (" + s.text + ")");
    Arm default_arm;
    bool has_default = false;
    for (size_t i = 0; i < arms.size(); ++i) {
        Arm arm = chart_arm(w, arms[i], i + 1 < arms.size() ? &arms[i + 1] : nullptr);
        if (!arms[i].is_default) {
            s.arms.push_back(std::move(arm));
            continue;
        }
        default_arm = std::move(arm);
        has_default = true;
    }
    if (has_default) s.arms.push_back(std::move(default_arm));
    if (s.arms.size() == 1) {
        Arm filler;
        filler.label = has_default ? "other" : "default";
        s.arms.insert(has_default ? s.arms.begin() : s.arms.end(), std::move(filler));
    }
    return s;
}

bool is_call_statement(TSNode n) {
    if (!is_type(n, "expression_statement")) return false;
    std::vector<TSNode> inside = named_children(n);
    return inside.size() == 1 && is_type(inside[0], "call_expression");
}

bool has_initialiser(TSNode declaration) {
    for (TSNode c : named_children(declaration))
        if (is_type(c, "init_declarator")) return true;
    return false;
}

void add_statement(Walk& w, TSNode n, TSNode before, std::vector<Step>& out) {
    Deeper deeper(w);
    if (deeper.too_deep()) return;
    const std::string& src = w.source;
    if (took_comment(w, n, before, out)) return;
    if (is_type(n, "compound_statement")) {
        add_statements(w, named_children(n), out);
        return;
    }
    if (is_type(n, "expression_statement")) {
        if (ts_node_named_child_count(n) == 0) return;   // the empty statement
        out.push_back(make(is_call_statement(n) ? StepKind::call : StepKind::simple, without_semicolon(src, n)));
        return;
    }
    if (is_type(n, "declaration")) {
        if (has_initialiser(n)) out.push_back(make(StepKind::simple, without_semicolon(src, n)));
        return;
    }
    if (is_type(n, "if_statement")) {
        out.push_back(decision(w, n));
        return;
    }
    if (is_type(n, "switch_statement")) {
        out.push_back(selection(w, n));
        return;
    }
    if (is_type(n, "while_statement")) {
        Step s = make(StepKind::while_loop, condition_text(src, field(n, "condition")));
        s.body = branch(w, field(n, "body"));
        out.push_back(std::move(s));
        return;
    }
    if (is_type(n, "for_statement")) {
        Step s = make(StepKind::for_loop, for_header(src, n));
        s.body = branch(w, field(n, "body"));
        out.push_back(std::move(s));
        return;
    }
    if (is_type(n, "do_statement")) {
        Step s = make(StepKind::repeat_loop, "not (" + condition_text(src, field(n, "condition")) + ")");
        s.body = branch(w, field(n, "body"));
        out.push_back(std::move(s));
        return;
    }
    if (is_jump(n)) {
        out.push_back(make(StepKind::jump, without_semicolon(src, n)));
        return;
    }
    if (is_type(n, "labeled_statement")) {
        out.push_back(make(StepKind::simple, text_of(src, field(n, "label")) + ":"));
        std::vector<TSNode> inside = named_children(n);
        TSNode label = field(n, "label");
        for (TSNode c : inside)
            if (!ts_node_eq(c, label)) add_statement(w, c, label, out);
        return;
    }
    if (is_type(n, "case_statement")) {
        // A case label away from its switch's top level (inside a loop of
        // the switch): the label as a box, then its statements.
        out.push_back(make(StepKind::simple, "case " + case_label(src, n) + ":"));
        add_statements(w, case_statements(n), out);
        return;
    }
    out.push_back(make(StepKind::simple, without_semicolon(src, n)));
}

}  // namespace

std::vector<FoundFunction> c_functions(TSNode root, const std::string& source) {
    std::vector<FoundFunction> found;
    std::vector<TSNode> pending{root};
    while (!pending.empty()) {
        TSNode n = pending.back();
        pending.pop_back();
        if (is_type(n, "function_definition")) {
            found.push_back({n, function_name(source, n)});
            continue;
        }
        if (!holds_definitions(n)) continue;
        std::vector<TSNode> inside = named_children(n);
        for (size_t i = inside.size(); i-- > 0;) pending.push_back(inside[i]);
    }
    return found;
}

std::string c_title(const std::string& source, TSNode function) {
    TSNode d = function_declarator_of(function);
    return ts_node_is_null(d) ? function_name(source, function) : text_of(source, d);
}

std::vector<Step> c_steps(Walk& walk, TSNode function) {
    std::vector<Step> steps;
    add_statements(walk, named_children(field(function, "body")), steps);
    return steps;
}

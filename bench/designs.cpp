#include "designs.h"
#include <cstdint>
#include <cstdio>
#include "platform/host/handles.h"

namespace bench {

namespace {

// How each level of a nest opens and closes. The inner level goes where
// the opening ends: a loop's body, the then branch of an if, the first arm
// of a case. What an if or a case holds beside it (an else branch, more
// arms) lies across the chart, so that the chart grows as much in width as
// in length and its length stays within the token file's coordinates.
struct Level {
    const char* open;
    const char* close;
};

constexpr const char* else_beside = "else \"n\":\n\"e\"\ncall \"h\"\n\"e\"\ngoto \"j\"\n\"e\"\nendif\n";
constexpr const char* arms_beside =
    "\"2\":\n\"p\"\n\"q\"\ncall \"r\"\n\"3\":\ngoto \"r\"\n\"t\"\n\"v\"\n\"4\":\n\"w\"\n\"z\"\n\"a\"\nendcase\n";

constexpr Level levels[] = {
    {"for \"f\" do\n", "endfor\n"},
    {"if \"c\" then \"y\":\n", else_beside},
    {"repeat\n", "until \"u\"\n"},
    {"case \"k\" of \"1\":\n", arms_beside},
    {"while \"w\" loop\n", "endloop\n"},
    {"if \"c\" then\n", else_beside},
    {"block \"b\"\n", "endblock \"e\"\n"},
    {"case \"k\" of \"1\":\n", arms_beside},
    {"loop \"l\"\n", "endloop \"x\"\n"},
    {"begin\n", "end\n"},
};
constexpr size_t level_kinds = sizeof levels / sizeof levels[0];

// What every level holds before the level below it.
constexpr const char* level_head = "\"s\"\n";

// The innermost level: a decision and a case.
constexpr const char* innermost =
    "if \"d\" then \"a\"\n\"b\"\nelse \"c\"\nendif\n"
    "case \"m\" of \"1\": \"a\" \"2\": \"b\" \"3\": \"c\" endcase\n";

std::string nest(size_t depth) {
    std::string opening, closing;
    for (size_t i = 0; i < depth; ++i) {
        const Level& l = levels[i % level_kinds];
        opening += l.open;
        opening += level_head;
        closing = l.close + closing;
    }
    return opening + innermost + closing;
}

constexpr size_t nest_depth = 120;
constexpr const char* filler_statement = "\"s\"\n";

// Statements, then blanks, up to exactly size bytes.
void fill_to(std::string& design, size_t size) {
    const std::string filler = filler_statement;
    while (design.size() + filler.size() <= size) design += filler;
    design.append(size - design.size(), ' ');
}

// ---- the realistic design ---------------------------------------------------

// A fixed-seed generator, so that every build writes the same design.
struct Dice {
    uint32_t state = 20261226u;
    uint32_t below(uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

template <size_t N>
const char* pick(Dice& dice, const char* const (&list)[N]) {
    return list[dice.below(uint32_t(N))];
}

constexpr const char* actions[] = {
    "read", "check", "update", "write", "print", "look up", "lock", "release", "count", "sort",
    "send", "file", "close", "open", "clear", "mark", "copy", "total", "store", "note"};
constexpr const char* things[] = {
    "the next order line", "the customer record", "the stock level", "the delivery note",
    "the invoice", "the price list", "the back orders", "the shelf label", "the daily totals",
    "the picking list", "the supplier's terms", "the pallet", "the returns form", "the account",
    "the tax code", "the batch header", "the carrier's manifest", "the order", "the discount",
    "the warehouse map"};
constexpr const char* conditions[] = {
    "order complete", "credit limit reached", "article on stock", "customer known",
    "address valid", "payment received", "pallet full", "carrier booked", "price changed",
    "discount allowed", "label printer ready", "line on back order", "returns waiting",
    "end of file"};
constexpr const char* selectors[] = {
    "order channel", "payment method", "delivery zone", "article group", "customer class",
    "kind of return"};
constexpr const char* arms[] = {
    "post", "telephone", "web shop", "counter", "invoice", "card", "prepayment", "north",
    "south", "abroad", "food", "tools", "paper", "new", "regular", "damaged", "wrong article"};
constexpr const char* routines[] = {
    "authorise_card", "book_carrier", "print_label", "reserve_stock", "release_back_orders",
    "write_journal", "send_reminder", "recalculate_prices"};
constexpr const char* targets[] = {"next_order", "end_of_day", "retry_later"};
constexpr const char* sections[] = {
    "morning deliveries", "take the orders", "pick and pack", "ship the parcels", "returns",
    "invoicing", "reminders", "stock count", "price changes", "night run"};

constexpr int deepest_level = 4;

// Writes statements one a line, indented by their level, and counts them.
struct DesignWriter {
    std::string text = {};
    size_t statements = 0;
    size_t budget = 0;   // statements still to write
    Dice dice = {};
    unsigned next_construct = 0;

    void line(int indent, const std::string& s) {
        text.append(size_t(indent) * 2, ' ');
        text += s;
        text += '\n';
    }
    static std::string quoted(const std::string& s) { return "\"" + s + "\""; }
    std::string action() { return quoted(std::string(pick(dice, actions)) + " " + pick(dice, things)); }

    void count() {
        ++statements;
        if (budget) --budget;
    }

    void simple(int indent) {
        count();
        uint32_t kind = dice.below(20);
        if (kind == 0) line(indent, "goto " + quoted(pick(dice, targets)));
        else if (kind < 3) line(indent, "call " + quoted(pick(dice, routines)));
        else line(indent, action());
    }

    // Two to four statements of a body at this level.
    void body(int indent, int level) {
        for (uint32_t n = 2 + dice.below(3); n > 0; --n) statement(indent, level);
    }

    // A construct while levels and statements are left, else a simple one;
    // the constructs come round in turn, so each kind appears at every level.
    void statement(int indent, int level) {
        if (level > deepest_level || budget < 24 || dice.below(3) != 0) {
            simple(indent);
            return;
        }
        count();
        const std::string cond = quoted(pick(dice, conditions));
        switch (next_construct++ % 9) {
        case 0:
            line(indent, "for \"each line of " + std::string(pick(dice, things)).substr(4) + "\" do");
            body(indent + 1, level + 1);
            line(indent, "endfor");
            break;
        case 1:
            line(indent, "if " + cond + " then");
            body(indent + 1, level + 1);
            if (dice.below(2)) {
                line(indent, "else");
                body(indent + 1, level + 1);
            }
            line(indent, "endif");
            break;
        case 2:
            line(indent, "while \"not " + std::string(pick(dice, conditions)) + "\" loop");
            body(indent + 1, level + 1);
            line(indent, "endloop");
            break;
        case 3: {
            line(indent, "case " + quoted(pick(dice, selectors)) + " of");
            for (uint32_t n = 2 + dice.below(4); n > 0; --n) {
                line(indent + 1, quoted(pick(dice, arms)) + " :");
                body(indent + 2, level + 1);
            }
            line(indent, "endcase");
            break;
        }
        case 4:
            line(indent, "repeat");
            body(indent + 1, level + 1);
            line(indent, "until " + cond);
            break;
        case 5:
            line(indent, "if " + cond + " then \"yes\" :");
            body(indent + 1, level + 1);
            line(indent, "else \"no\" :");
            body(indent + 1, level + 1);
            line(indent, "endif");
            break;
        case 6:
            line(indent, "loop \"until the shift ends\"");
            body(indent + 1, level + 1);
            line(indent, "endloop \"shift over\"");
            break;
        case 7:
            line(indent, "block " + action());
            body(indent + 1, level + 1);
            line(indent, "endblock \"done\"");
            break;
        default:
            // A begin group is no box of its own: its statements join the
            // enclosing sequence.
            --statements;
            ++budget;
            line(indent, "begin");
            body(indent + 1, level);
            line(indent, "end");
            break;
        }
    }
};

}  // namespace

std::string largest_design() {
    std::string design = "title \"the largest design\"\n";
    const std::string one_nest = nest(nest_depth);
    while (design.size() + one_nest.size() <= largest_design_bytes) design += one_nest;
    // The rest as a shallower nest, so that nesting goes on to the end.
    for (size_t depth = nest_depth; depth > 0; --depth) {
        std::string shallower = nest(depth);
        if (design.size() + shallower.size() > largest_design_bytes) continue;
        design += shallower;
        break;
    }
    fill_to(design, largest_design_bytes);
    return design;
}

std::string realistic_design() {
    DesignWriter w;
    w.budget = realistic_design_statements;
    w.line(0, "title \"Warehouse: a day's work\"");
    for (size_t section = 0; w.budget > 0; ++section) {
        // Each section a block at the first level, its statements inside.
        w.count();
        const std::string name = sections[section % (sizeof sections / sizeof sections[0])];
        w.line(0, "block \"" + name + "\"");
        while (w.budget > 0 && w.statements < (section + 1) * realistic_design_statements / 10)
            w.statement(1, 2);
        w.line(0, "endblock \"" + name + " done\"");
    }
    return w.text;
}

std::string one_page_design() {
    return "title \"one page\"\n"
           "\"open the file\"\n"
           "\"read the header\"\n"
           "while \"records left\" do\n"
           "  \"read a record\"\n"
           "  if \"record valid\" then\n"
           "    \"add it to the total\"\n"
           "    call \"log_record\"\n"
           "  else\n"
           "    \"count the error\"\n"
           "  endif\n"
           "endwhile\n"
           "\"print the total\"\n"
           "\"close the file\"\n";
}

std::string one_line_design() {
    std::string design;
    const std::string statement = "\"s\" ";
    while (design.size() + statement.size() <= largest_design_bytes) design += statement;
    design.append(largest_design_bytes - design.size(), ' ');
    return design;
}

bool write_design(const std::string& path, const std::string& bytes) {
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    return close_file(f) && written;
}

}  // namespace bench

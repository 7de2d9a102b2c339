// Writes a function's chart as design text, in the layout the prettifier
// gives a design, so that prettifying an imported design leaves it as it is.
#include "import/steps.h"

namespace {

// The parameter must be unsigned: as a signed char, bytes from 0x80 up would be negative and pass
// as white space, which would break UTF-8 letters.
bool is_folded_away(unsigned char c) { return c <= ' ' || c == 127; }

// Length of the well-formed UTF-8 character at s[i], 0 when it is not one.
size_t utf8_length(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t least = 0;
    // The first byte gives the length and the least code that needs it. C0 and C1 could begin only
    // overlong forms, and bytes above F4 only codes past 0x10FFFF, so they are refused here.
    if (c >= 0xC2 && c <= 0xDF) n = 2, least = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, least = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, least = 0x10000;
    else return 0;
    // A character cut off by the end of the text is refused before its missing bytes would be
    // read.
    if (i + n > s.size()) return 0;
    // The shift leaves the payload bits of the first byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    uint32_t code = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80 with code 0 below 0x800, and the surrogates, which
    // UTF-8 does not allow.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

constexpr const char* replacement_character = "\xEF\xBF\xBD";
constexpr int spaces_a_level = 2;

void indent(int depth, std::string& out) { out.append(size_t(depth * spaces_a_level), ' '); }

// Nothing is escaped here, so the text must already have been through fold_text; a double quote or
// line break in it would end the quoted text or the line early.
void quoted(const std::string& text, std::string& out) {
    out += '"';
    out += text;
    out += '"';
}

void line(int depth, const char* keyword, const std::string& text, std::string& out) {
    indent(depth, out);
    out += keyword;
    quoted(text, out);
    out += '\n';
}

void keyword_line(int depth, const char* keyword, std::string& out) {
    indent(depth, out);
    out += keyword;
    out += '\n';
}

// Declared ahead because loops, branches and arms hold steps of their own: write_step and
// write_steps call each other, one level deeper each time.
void write_steps(const std::vector<Step>& steps, int depth, std::string& out);

// A loop of the design: its keyword, its quoted text, " do", the body one
// level in, and its closing keyword.
void loop(int depth, const char* keyword, const Step& s, const char* closing, std::string& out) {
    indent(depth, out);
    out += keyword;
    quoted(s.text, out);
    out += " do\n";
    write_steps(s.body, depth + 1, out);
    keyword_line(depth, closing, out);
}

void write_step(const Step& s, int depth, std::string& out) {
    switch (s.kind) {
    case StepKind::simple:
        line(depth, "", s.text, out);
        return;
    case StepKind::call:
        line(depth, "call ", s.text, out);
        return;
    case StepKind::jump:
        line(depth, "goto ", s.text, out);
        return;
    case StepKind::decision:
        indent(depth, out);
        out += "if ";
        quoted(s.text, out);
        out += " then \"yes\" :\n";
        write_steps(s.body, depth + 1, out);
        // The else line is written even when the no branch is empty; endif then follows it
        // directly.
        keyword_line(depth, "else \"no\" :", out);
        write_steps(s.other, depth + 1, out);
        keyword_line(depth, "endif", out);
        return;
    case StepKind::selection:
        indent(depth, out);
        out += "case ";
        quoted(s.text, out);
        out += " of\n";
        for (const Arm& arm : s.arms) {
            // Labels stand one level inside the case and their steps two, so endcase lines up with
            // case.
            indent(depth + 1, out);
            quoted(arm.label, out);
            out += " :\n";
            write_steps(arm.body, depth + 2, out);
        }
        keyword_line(depth, "endcase", out);
        return;
    case StepKind::while_loop: loop(depth, "while ", s, "endwhile", out); return;
    case StepKind::for_loop: loop(depth, "for ", s, "endfor", out); return;
    case StepKind::repeat_loop:
        keyword_line(depth, "repeat", out);
        write_steps(s.body, depth + 1, out);
        // The condition follows the body, so this kind cannot go through loop, which writes its
        // text first.
        line(depth, "until ", s.text, out);
        return;
    case StepKind::block:
        line(depth, "block ", s.text, out);
        write_steps(s.body, depth + 1, out);
        line(depth, "endblock ", s.foot, out);
        return;
    }
}

void write_steps(const std::vector<Step>& steps, int depth, std::string& out) {
    for (const Step& s : steps) write_step(s, depth, out);
}

}  // namespace

std::string fold_text(const std::string& source) {
    std::string out;
    out.reserve(source.size());
    bool space_pending = false;
    for (size_t i = 0; i < source.size();) {
        const auto c = static_cast<unsigned char>(source[i]);
        if (is_folded_away(c)) {
            // The space is only noted here and written before the next visible character. White
            // space at the start leaves out empty and notes nothing, and a space noted at the end
            // is not written: " a \n b " becomes "a b".
            space_pending = !out.empty();
            ++i;
            continue;
        }
        if (space_pending) out += ' ';
        space_pending = false;
        if (c == '"') {
            out += "''";
            ++i;
            continue;
        }
        const size_t n = utf8_length(source, i);
        if (n == 0) {
            out += replacement_character;
            // Moves on by one byte, so decoding starts afresh right after the bad one: E2 followed
            // by "A" gives U+FFFD and then "A", and the letter is kept.
            ++i;
            continue;
        }
        out.append(source, i, n);
        i += n;
    }
    return out;
}

std::string write_design(const std::string& title, const std::vector<Step>& steps) {
    std::string out;
    line(0, "title ", title, out);
    // With an empty keyword and text this writes a line of just two double quotes, the same form a
    // simple step has.
    if (steps.empty()) line(0, "", "", out);
    write_steps(steps, 0, out);
    return out;
}

// Reading the chart's knobs. Every refusal names the value and what would
// have been taken, in one line, for the command to print with status 2.
#include "tools/knobs.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include "state/options.h"

namespace {

// parse_length divides by per_inch to reach inches: 16cm is 16 / 2.54, about 6.30 inches.
struct Unit {
    const char* name;
    double per_inch;
};
// No name here is the ending of another, so at most one entry can match a text and their order
// does not matter.
constexpr Unit units[] = {{"in", 1.0}, {"cm", 2.54}, {"mm", 25.4}, {"pt", 72.0}};

// The largest length a knob takes: far beyond any chart a token can hold.
constexpr double longest_inches = 1000.0;

// A plain decimal number filling the text: no sign, no exponent, no blanks.
bool plain_number(const std::string& text, double& value) {
    // This filter comes before strtod, which would itself take a sign, an exponent, leading
    // blanks, hex or "inf".
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    // One point at most, and not alone; "5." and ".5" both pass. Zero passes too, so callers that
    // need more than zero test for it.
    if (text.find('.') != text.rfind('.') || text == ".") return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

int32_t chart_dots(double inches, int option) {
    return int32_t(std::lround(inches * option_dots_per_inch(option)));
}

// Subtracts the line width in force, so options.line_width must be settled first. At 120 dots to
// the inch with a 2-dot line, 6 inches give 720 - 2 = 718. The clamp keeps a tiny request at 1 dot
// and a huge one within int16_t, where the cast would otherwise change the value.
int16_t chart_size_of(double inches, int option) {
    return int16_t(std::clamp<int32_t>(chart_dots(inches, option) - options.line_width, 1, 32767));
}

std::string inches_text(double inches) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f in (%.1f cm)", inches, inches * 2.54);
    return buffer;
}

// Tests only that a word follows, not what it looks like; judging it is left to the knob's own
// reader.
bool needs_value(const std::vector<std::string>& args, size_t i, std::string& why) {
    if (i + 1 < args.size()) return true;
    why = args[i] + " needs a value";
    return false;
}

}  // namespace

bool parse_length(const std::string& text, double& inches) {
    for (const Unit& u : units) {
        size_t n = std::strlen(u.name);
        // A unit with no number before it, such as "cm" alone, is passed over here and ends as
        // false.
        if (text.size() <= n || text.compare(text.size() - n, n, u.name) != 0) continue;
        double value = 0;
        // In "2.5 in" the number part keeps its blank, so plain_number turns it down.
        if (!plain_number(text.substr(0, text.size() - n), value) || value <= 0) return false;
        inches = value / u.per_inch;
        return inches <= longest_inches;
    }
    return false;
}

// A length depends on dots_across_inch: 0.5mm is 2.36 dots at 120, so 2, but 1.42 at 72, so 1.
// dots is written only on success.
bool parse_line_width(const std::string& text, int dots_across_inch, int16_t& dots) {
    double value = 0;
    double inches = 0;
    if (plain_number(text, value)) {
        // "2.0" counts as whole and gives 2; "1.5" is refused, not rounded.
        if (value != std::floor(value)) return false;
    } else if (parse_length(text, inches)) {
        value = std::round(inches * dots_across_inch);
    } else {
        return false;
    }
    // The range is tested on the double, before the cast narrows it.
    if (value < thinnest_line || value > widest_line) return false;
    dots = int16_t(value);
    return true;
}

bool parse_page_size(const std::string& text, PageSize& page) {
    if (text == "a4") {
        page = {210 / 25.4, 297 / 25.4};
        return true;
    }
    if (text == "letter") {
        page = {8.5, 11};
        return true;
    }
    size_t x = text.find('x');
    // No unit contains an x, so a single one splits the text without doubt.
    if (x == std::string::npos || text.find('x', x + 1) != std::string::npos) return false;
    std::string width = text.substr(0, x), height = text.substr(x + 1);
    // One unit after both: the width's number takes the height's unit.
    double plain = 0;
    // For "210x297mm" the width "210" borrows "mm" and becomes "210mm"; in "21cmx29.7cm" the width
    // has its own unit and is left as it is.
    if (plain_number(width, plain)) {
        size_t unit_at = height.find_first_not_of("0123456789.");
        // With no unit on either side, as in "210x297", there is nothing to borrow.
        if (unit_at == std::string::npos) return false;
        width += height.substr(unit_at);
    }
    return parse_length(width, page.width) && parse_length(height, page.height);
}

bool parse_style(const std::string& text, ChartStyle& style) {
    if (text == "print") style = ChartStyle::print;
    else if (text == "document") style = ChartStyle::document;
    else return false;
    return true;
}

// On success i rests on the last word used, so the caller's own loop step moves on to the next
// one.
int read_knob(const std::vector<std::string>& args, size_t& i, bool export_only, ChartKnobs& knobs,
              std::string& why) {
    // Bound to the knob's word itself, so it still names the knob after ++i has moved to the
    // value.
    const std::string& a = args[i];
    if (a == "--sideways") {
        knobs.sideways = true;
        return 1;
    }
    if (a == "--width" || a == "--height") {
        if (!needs_value(args, i, why)) return -1;
        double inches = 0;
        const std::string& value = args[++i];
        if (!parse_length(value, inches)) {
            why = a + " " + value + ": takes " + length_units_allowed;
            return -1;
        }
        (a == "--width" ? knobs.width_inches : knobs.height_inches) = inches;
        (a == "--width" ? knobs.width_text : knobs.height_text) = value;
        return 1;
    }
    if (a == "--line-width") {
        if (!needs_value(args, i, why)) return -1;
        knobs.line_width = args[++i];
        // Read again once the orientation is known; the form is checked now.
        int16_t dots = 0;
        // --sideways may still follow, so a width good in either orientation passes. 0.2in is 24
        // dots at 120, too wide, but 14 at 72; apply_knobs decides with the real figure.
        if (!parse_line_width(knobs.line_width, 120, dots) && !parse_line_width(knobs.line_width, 72, dots)) {
            why = "--line-width " + knobs.line_width + ": takes a whole number of dots from 1 to 16, or " +
                  length_units_allowed + ", that comes to 1 to 16 dots";
            return -1;
        }
        return 1;
    }
    // For other commands the knobs below count as unknown words, and render then reports them as
    // unknown options.
    if (!export_only) return 0;
    if (a == "--font") {
        if (!needs_value(args, i, why)) return -1;
        knobs.font = args[++i];
        if (knobs.font.empty()) {
            why = "--font needs a font family's name";
            return -1;
        }
        return 1;
    }
    if (a == "--pages" || a == "--margin") {
        if (!needs_value(args, i, why)) return -1;
        const std::string& value = args[++i];
        if (a == "--pages") {
            PageSize page;
            if (!parse_page_size(value, page)) {
                why = "--pages " + value + ": takes " + page_sizes_allowed;
                return -1;
            }
            knobs.pages = page;
        } else {
            if (!parse_length(value, knobs.margin_inches)) {
                why = "--margin " + value + ": takes " + length_units_allowed;
                return -1;
            }
            knobs.margin_given = true;
        }
        // A page must keep room for a line of text and its heading within its margins.
        constexpr double least_room = 0.5;
        // Runs after either knob, so the one read last is judged with the other and named in the
        // message. Until --margin is read, the default margin counts. An a4 page, 8.27 inches
        // wide, with 4in margins keeps only 0.27 and is refused.
        if (knobs.pages && (knobs.pages->width - 2 * knobs.margin_inches < least_room ||
                            knobs.pages->height - 2 * knobs.margin_inches < least_room)) {
            why = a + " " + value + ": the margins leave less than half an inch of the page";
            return -1;
        }
        return 1;
    }
    if (a == "--style") {
        if (!needs_value(args, i, why)) return -1;
        const std::string& value = args[++i];
        if (!parse_style(value, knobs.style)) {
            why = "--style " + value + ": takes " + styles_allowed;
            return -1;
        }
        return 1;
    }
    return 0;
}

bool apply_knobs(const ChartKnobs& knobs, std::string& why) {
    if (knobs.sideways) options.print_sideways = 1;
    // Set before the sizes, because chart_size_of subtracts options.line_width.
    if (!knobs.line_width.empty()) {
        int16_t dots = 0;
        if (!parse_line_width(knobs.line_width, option_dots_per_inch(chart_width_option), dots)) {
            why = "--line-width " + knobs.line_width + ": comes to no width from 1 to 16 dots across this chart";
            return false;
        }
        options.line_width = dots;
    }
    // The chart's frame reaches a line's width past its size: the size is
    // made that much less, so that the chart drawn is as large as asked. A
    // size past what a token holds is refused as the chart too large.
    if (knobs.width_inches) options.chart_width = chart_size_of(*knobs.width_inches, chart_width_option);
    if (knobs.height_inches) options.chart_length = chart_size_of(*knobs.height_inches, chart_length_option);
    derive_geometry();
    return true;
}

// Must run after apply_knobs and the build, since it compares the sizes now in the options with
// those asked for. Width is looked at first, and only the first misfit is reported.
bool chart_size_kept(const ChartKnobs& knobs, std::string& why) {
    struct Asked {
        const char* knob;
        const std::optional<double>& inches;
        const std::string& text;
        int16_t now;
        int option;
        const char* what;
    };
    const Asked asked[] = {
        {"--width", knobs.width_inches, knobs.width_text, options.chart_width, chart_width_option, "narrow"},
        {"--height", knobs.height_inches, knobs.height_text, options.chart_length, chart_length_option, "short"},
    };
    // The build makes the chart as large as its texts need; larger than
    // asked, it did not fit.
    for (const Asked& a : asked) {
        // The request is converted just as apply_knobs did it, rounding and clamp included, so an
        // unchanged size compares equal.
        if (!a.inches || a.now <= chart_size_of(*a.inches, a.option)) continue;
        // The line width taken off earlier is added back: 958 dots and a 2-dot line at 120 to the
        // inch read "8.00 in (20.3 cm)".
        why = std::string(a.knob) + " " + a.text + " is too " + a.what + " for the chart's texts: it needs at least " +
              inches_text(double(a.now + options.line_width) / option_dots_per_inch(a.option));
        return false;
    }
    return true;
}

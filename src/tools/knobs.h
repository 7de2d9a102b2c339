// The chart's knobs on qxtool's command line: lengths with their units, the
// line width, a font and a style. Each one overrides the stored options for
// one run only; the options file is never written. Reading a knob is kept
// apart from the commands, so that every command reads it the same way and
// says the same thing about a value it cannot take.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A length: a positive number and its unit, in, cm, mm or pt ("16cm",
// "2.5 in" is two words and refused). In inches; false when it is not one.
[[nodiscard]] bool parse_length(const std::string& text, double& inches);
constexpr const char* length_units_allowed = "a number and a unit: in, cm, mm or pt, as 16cm";

// A line width: a whole number of dots (1 to 16, as the options hold it),
// or a length, taken to the nearest dot across the chart (1/120 inch, 1/72
// sideways), which must also come to 1 to 16 dots.
[[nodiscard]] bool parse_line_width(const std::string& text, int dots_across_inch, int16_t& dots);
constexpr int16_t thinnest_line = 1;
constexpr int16_t widest_line = 16;

// A page: a4, letter, or WIDTHxHEIGHT with units ("21cmx29.7cm"), or with
// one unit after both ("210x297mm"). In inches.
struct PageSize {
    double width = 0;
    double height = 0;
};
[[nodiscard]] bool parse_page_size(const std::string& text, PageSize& page);
constexpr const char* page_sizes_allowed = "a4, letter, or WIDTHxHEIGHT with units, as 21cmx29.7cm or 210x297mm";
constexpr double default_margin_inches = 2 / 2.54;

enum class ChartStyle : uint8_t { print, document };
[[nodiscard]] bool parse_style(const std::string& text, ChartStyle& style);
constexpr const char* styles_allowed = "print or document";

// What the command line asked of the chart; an empty one keeps the option.
struct ChartKnobs {
    std::optional<double> width_inches = {};
    std::optional<double> height_inches = {};
    std::string width_text = {};     // the two as given, for a message
    std::string height_text = {};
    std::string line_width = {};     // as given: read once the orientation is known
    bool sideways = false;
    std::string font = {};           // a fontconfig family; empty: the chart's own face
    ChartStyle style = ChartStyle::print;
    std::optional<PageSize> pages = {};   // a PDF cut into pages of this size
    double margin_inches = default_margin_inches;
    bool margin_given = false;
};

// Reads the knob at args[i] (and its value at args[i + 1], moving i past
// it). 1 when it was one and good; 0 when args[i] is no knob; -1 when it is
// one that cannot be used as given, with the one-line reason in why.
// export_only: --font and --style, which only the vector drawing has.
[[nodiscard]] int read_knob(const std::vector<std::string>& args, size_t& i, bool export_only, ChartKnobs& knobs,
                            std::string& why);

// Puts the knobs into the options, for this run: sideways first, as it
// decides the dots of an inch. false, with the reason in why, when the line
// width cannot be used.
[[nodiscard]] bool apply_knobs(const ChartKnobs& knobs, std::string& why);

// After the build: a width or height asked for that the chart had to grow
// past, named with the least it needs. true when there is none.
[[nodiscard]] bool chart_size_kept(const ChartKnobs& knobs, std::string& why);

// The knobs' part of a command's usage line.
constexpr const char* chart_knobs_usage = "[--width LENGTH] [--height LENGTH] [--line-width N|LENGTH] [--sideways]";
constexpr const char* export_knobs_usage =
    "[--font FAMILY] [--style print|document] [--pages a4|letter|WxH] [--margin LENGTH]";

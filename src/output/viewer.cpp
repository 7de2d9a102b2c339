// The screen viewer. The bit buffer holds a region well beyond the window,
// so scrolling inside it only copies another part of the buffer to the
// screen; only when the window leaves the buffer is the token file rendered
// again around the new position. Zooming rewrites the token file at another
// reduction ratio, down to the fit view, which shows the whole chart with a
// cross where the user came from.
#include "output/viewer.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "construct/chart.h"
#include "output/status.h"
#include "output/follow.h"
#include "platform/host/filewatch.h"
#include "platform/pc/clock.h"
#include "platform/pc/wakeup.h"
#include "platform/host/cp437.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "state/appstate.h"
#include "state/messages.h"
#include "tokens/bbuff.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"
#include "tokens/tokenfile.h"

// Runs the key loop over a built chart. view_chart gets the chart and the buffer, sets the
// starting state and hands each key to viewer_key, which sends letters to the zoom code and
// extended keys to the code that moves bb.vid_x and bb.vid_y. These methods share the globals
// viewer, bb, red and app, so order matters: margins come before the buffer is placed, the new
// ratio and window position before the buffer is rendered. Markers and cross are drawn from the
// current position, so they are wiped before a move and drawn again after it.
ViewerState viewer;

void reset(ViewerState& v) { v = ViewerState{}; }

namespace {

constexpr int16_t least_step = 8;
constexpr int16_t most_v_step = 128;
constexpr int16_t most_h_step = 256;
constexpr int16_t quick_repeats = 4;      // this many quick repeats double the steps
constexpr int16_t quick_ms = 600;
constexpr int16_t highest_stepped = 32710;  // no arrow step from beyond here: 16 bits would overflow

struct ViewerKey {
    uint8_t letter;                  // lower case; 0 for an extended key
    uint8_t scan;                    // the extended key's scan code
    ViewerCommand command;
    const char* help;                // what the status line says beside the key, if it names it
};

// Every key of the viewer, one row each. The status lines name the keys from
// here, so a key that changes in this table changes on the screen too.
constexpr ViewerKey viewer_keys[] = {
    {ch_esc, 0, ViewerCommand::leave, "Main Menu"},
    {0, scan_f1, ViewerCommand::help, "Help"},
    {'n', 0, ViewerCommand::normal_size, ""},
    {'e', 0, ViewerCommand::enlarge, ""},
    {'r', 0, ViewerCommand::reduce, ""},
    {'f', 0, ViewerCommand::fit_view, ""},
    {0, scan_up, ViewerCommand::up, ""},
    {0, scan_down, ViewerCommand::down, ""},
    {0, scan_left, ViewerCommand::left, ""},
    {0, scan_right, ViewerCommand::right, ""},
    {0, scan_pgup, ViewerCommand::page_up, ""},
    {0, scan_pgdn, ViewerCommand::page_down, ""},
    {0, scan_ctrl_left, ViewerCommand::page_left, ""},
    {0, scan_ctrl_right, ViewerCommand::page_right, ""},
    {0, scan_home, ViewerCommand::top, ""},
    {0, scan_end, ViewerCommand::bottom, ""},
    {0, scan_ctrl_home, ViewerCommand::top_left, ""},
    {0, scan_ctrl_end, ViewerCommand::bottom_right, ""},
};

constexpr ViewerKey unknown_key = {0, 0, ViewerCommand::none, ""};

const ViewerKey& key_of(ViewerCommand command) {
    for (const ViewerKey& k : viewer_keys)
        if (k.command == command) return k;
    return unknown_key;
}

// How the status lines name a key: a letter, Esc or F1 in angle brackets,
// an arrow key as its arrow glyph.
std::string key_name(const ViewerKey& k) {
    if (k.letter == ch_esc) return "<ESC>";
    if (k.letter != 0) return std::string("<") + char(k.letter - 'a' + 'A') + ">";
    if (k.scan == scan_f1) return "<F1>";
    if (k.scan == scan_left) return "\x11";
    if (k.scan == scan_up) return "\x1e";
    if (k.scan == scan_down) return "\x1f";
    if (k.scan == scan_right) return "\x10";
    return "";
}

std::string name_of(ViewerCommand command) { return key_name(key_of(command)); }

std::string hint_of(ViewerCommand command) { return name_of(command) + " " + key_of(command).help; }

// "<N> <E> <R> <F>": every ratio key.
std::string zoom_keys() {
    using enum ViewerCommand;
    return name_of(normal_size) + " " + name_of(enlarge) + " " + name_of(reduce) + " " + name_of(fit_view);
}

// "   <N>   <E>   ": the keys back towards full size, in the zoom field's width.
std::string way_back_keys() {
    return "   " + name_of(ViewerCommand::normal_size) + "   " + name_of(ViewerCommand::enlarge) + "   ";
}

std::string arrow_keys() {
    using enum ViewerCommand;
    return name_of(left) + name_of(up) + name_of(down) + name_of(right);
}

// What line 2 says of the file while the chart follows it: the file's
// field says so, and what is wrong with a save that cannot be drawn takes
// the place of the zoom keys, help and the name, which leaves it room for
// the whole of most messages (the last good chart stays).
struct WatchLine {
    bool following = false;
    std::string complaint = {};      // empty while the file draws
};
WatchLine watch_line;

constexpr const char* file_field = "File:  %s";
constexpr const char* following_field = "Follows: %s";

// A line 2 text: Esc and F1 around the middle field, then the file name.
std::string framed(const std::string& middle, const char* before_file) {
    const std::string leave = "\x0f  " + hint_of(ViewerCommand::leave) + "  \x0f";
    if (!watch_line.complaint.empty()) return leave + "  " + text_for_status(watch_line.complaint);
    return leave + middle + "\x0f  " + hint_of(ViewerCommand::help) + "  \x0f" + before_file +
           (watch_line.following ? following_field : file_field);
}

std::string full_size_line() { return framed(std::string(zoom_keys().size(), ' '), "  "); }
std::string reduced_line() { return arrow_keys() + " " + framed(way_back_keys(), " "); }
std::string help_line() { return framed(zoom_keys(), "  "); }
std::string fit_help_line() { return framed(way_back_keys(), " "); }
const std::string key_field = zoom_keys();
const std::string arrows_field = arrow_keys();

constexpr const char* horizontal_marker = "\x1d";
constexpr const char* vertical_marker = "\x12";
constexpr const char* help_file = "qxvideo.hlp";
constexpr const char* missing_help = "missing qxvideo.hlp";
constexpr const char* no_dump = "Graphic screen dump not available.";

// Where the texts go on the status lines, and how many blanks wipe them.
constexpr int16_t text_x = 48, reduced_text_x = 8, wait_x = 128, key_field_x = 216, arrows_x = 8;
constexpr int scroll_blanks = 77, full_progress_blanks = 55, scroll_progress_blanks = 53;
constexpr int reduced_progress_blanks = 59, reduction_blanks = 76, help_blanks = 49;

bool is_arrow(ViewerCommand command) {
    using enum ViewerCommand;
    return command == up || command == down || command == left || command == right;
}

// The ratio converts between scales: a position in the current view times the ratio is the
// full-size position, so 100 at ratio 2 stands for 200.
double ratio_now() { return red.reduction_ratio[red.cur_red_index]; }

// A fit_index of 0 means there is no fit view; without the first test, full size at index 0 would
// pass for one.
bool in_fit_view() { return red.fit_index > 0 && red.cur_red_index == red.fit_index; }

// 363 becomes 370 & ~7 = 368, while 368 stays 368. A max_x rounded this way can put the window up
// to 7 pixels past the chart, which the 8 extra in place_axis covers.
int16_t up_to_multiple_of_8(int32_t v) { return int16_t((v + 7) & ~7); }

int16_t positive_or_0(int32_t v) { return int16_t(v > 0 ? v : 0); }

// A negative hi counts as 0, because std::clamp requires the upper bound not to be below the lower
// one.
int16_t clamped(int32_t v, int16_t hi) { return int16_t(std::clamp<int32_t>(v, 0, std::max<int16_t>(hi, 0))); }

void show_wait() { show_status(wait_x, 2, "wait"); }

// One axis of place_bbuff: the buffer reaches the margin beyond both sides
// of the window, shifted inward at the chart's ends.
void place_axis(int32_t pos, int32_t extent, int32_t window, int32_t margin, int16_t& low, int16_t& high) {
    // With extent 2000, window 640 and margin 200, position 1300 takes this case and gives 960 to
    // 2008, position 100 gives 0 to 1040, and position 500 gives 300 to 1340. The far end is
    // tested first, so a chart smaller than the buffer also lands here, with low at 0.
    if (pos + window + margin >= extent) {
        high = int16_t(std::max(extent + 8, window + 16));
        low = int16_t(extent - window - 2 * margin > 0 ? extent - window - 2 * margin : 0);
    } else if (pos - margin <= 0) {
        low = 0;
        high = int16_t(2 * margin + window);
    } else {
        low = int16_t(pos - margin);
        high = int16_t(pos + window + margin);
    }
}

bool window_inside_buffer() {
    const Rect& a = bb.bbuffrect;
    return bb.vid_x >= a.left && bb.vid_x + app.view_width <= a.right && bb.vid_y >= a.top &&
           bb.vid_y + app.view_height <= a.bottom;
}

// bb2screen gets the window's place within the buffer: vid_x 500 with the buffer's left at 300
// starts at column 200.
void show_window() { bb2screen(int16_t(bb.vid_x - bb.bbuffrect.left), int16_t(bb.vid_y - bb.bbuffrect.top)); }

// Scrolling left the buffer: render again around the window.
void render_around_window() {
    blank_status(0, 2, scroll_blanks);
    show_wait();
    place_bbuff();
    fillbbuff();
    viewer.just_drawn = 1;
    blank_status(text_x, 1, scroll_progress_blanks);
    show_status_with_name(text_x, 2, full_size_line().c_str());
}

void reduce_and_render() {
    show_markers(0);
    blank_status(reduced_text_x, 2, reduction_blanks);
    reduce(ratio_now());
    show_wait();
    fillbbuff();
    viewer.just_drawn = 1;
    blank_status(reduced_text_x, 1, reduced_progress_blanks);
    show_status_with_name(reduced_text_x, 2, reduced_line().c_str());
}

void open_fit_view() {
    set_rect(bb.bbuffrect, 0, 0, int16_t(app.view_width + viewer.margin_x), int16_t(app.view_height + viewer.margin_y));
    show_markers(0);
    set_ratio_index(ViewerCommand::fit_view);
    // The fit view's buffer starts at the chart's corner; vid_x, vid_y stay
    // the cross's place.
    int16_t cross_x = bb.vid_x, cross_y = bb.vid_y;
    bb.vid_x = bb.vid_y = 0;
    reduce_and_render();
    bb.vid_x = cross_x;
    bb.vid_y = cross_y;
    toggle_cross();
}

void zoom_to_reduced(ViewerCommand zoom) {
    set_ratio_index(zoom);
    place_bbuff();
    reduce_and_render();
    show_markers(1);
}

// Back to full size: the master copy replaces the reduced token file.
void back_to_full_size() {
    set_ratio_index(ViewerCommand::normal_size);
    dos_close(app.token_stream);
    if (!copy_token(token_copy_name, token_file_name)) end_program(1);
    app.token_stream = dos_open(token_file_name, "rb");
    show_full();
    viewer.just_drawn = 1;
}

// The commands of the character keys: the ratio keys, and Esc, which the
// loop of view_chart answers.
void letter_key(ViewerCommand command) {
    const int16_t i = red.cur_red_index, f = red.fit_index;
    using enum ViewerCommand;
    switch (command) {
    case fit_view:
        if (i != f) open_fit_view();
        return;
    case reduce:
        if (i == f - 1) open_fit_view();
        else if (i < f - 1) zoom_to_reduced(reduce);
        return;
    case normal_size:
        if (i != 0) back_to_full_size();
        return;
    case enlarge:
        if (i == 1) back_to_full_size();
        else if (i > 1) zoom_to_reduced(enlarge);
        return;
    case none:
    case leave:
    case help:
    case up:
    case down:
    case left:
    case right:
    case page_up:
    case page_down:
    case page_left:
    case page_right:
    case top:
    case bottom:
    case top_left:
    case bottom_right:
        return;
    }
}

int16_t step_back(int16_t pos, int16_t step) { return pos < step ? int16_t(0) : int16_t(pos - step); }

// The comparison is made in 32 bits, before adding, so the sum cannot pass most: position 100,
// step 16 and most 110 give 110.
int16_t step_on(int16_t pos, int16_t step, int16_t most) {
    return int32_t(pos) <= int32_t(most) - step ? int16_t(pos + step) : most;
}

// The commands of the extended keys: help, and the moves of the window (of
// the cross in the fit view).
void apply_extended_key(ViewerCommand command, int16_t scan) {
    int16_t& x = bb.vid_x;
    int16_t& y = bb.vid_y;
    using enum ViewerCommand;
    switch (command) {
    case help: viewer_help(); return;
    case up:
        accelerate(scan);
        y = step_back(y, viewer.v_step);
        return;
    case down:
        accelerate(scan);
        y = y < highest_stepped ? step_on(y, viewer.v_step, viewer.max_y) : viewer.max_y;
        return;
    case left:
        accelerate(scan);
        x = step_back(x, viewer.h_step);
        return;
    case right:
        accelerate(scan);
        x = x < highest_stepped ? step_on(x, viewer.h_step, viewer.max_x) : viewer.max_x;
        return;
    case page_up: y = step_back(y, app.view_height); return;
    case page_down: y = step_on(y, app.view_height, viewer.max_y); return;
    case page_left: x = step_back(x, app.view_width); return;
    case page_right: x = step_on(x, app.view_width, viewer.max_x); return;
    case top: y = 0; return;
    case bottom: y = viewer.max_y; return;
    case top_left: x = y = 0; return;
    case bottom_right:
        x = viewer.max_x;
        y = viewer.max_y;
        return;
    case none:
    case leave:
    case normal_size:
    case enlarge:
    case reduce:
    case fit_view:
        return;
    }
}

void extended_key(ViewerCommand command, int16_t scan) {
    const bool fit = in_fit_view();
    if (fit) toggle_cross();
    else show_markers(0);
    const int16_t old_x = bb.vid_x, old_y = bb.vid_y;
    apply_extended_key(command, scan);
    // In the fit view the keys move the cross over the whole reduced chart.
    const bool moved = bb.vid_x != old_x || bb.vid_y != old_y;
    if (red.cur_red_index != red.fit_index && moved) {
        if (window_inside_buffer()) show_window();
        else render_around_window();
    }
    if (fit) toggle_cross();
    else show_markers(1);
}

void answer_print_screen() {
    notice_box(no_dump);
    video.print_screen_flag = false;
    redisplay();
    // The cross is part of the buffer and returns with redisplay; the markers are written straight
    // to the screen and must be drawn again.
    if (!in_fit_view()) show_markers(1);
}

void start_viewer_state() {
    bb.vid_x = bb.vid_y = 0;
    viewer.v_step = viewer.h_step = least_step;
    viewer.just_drawn = 0;
    viewer.repeat_count = 0;
    viewer.last_key = 0;
    viewer.last_seconds = 0;
    viewer.last_millis = 0;
    red.cur_red_index = 0;
    build_ratio_table();
    // Half of what the buffer has beyond the window, in steps of 8, less 16. A buffer of 160 bytes
    // a row and a 640 pixel window give 640 / 16 * 8 - 16 = 304. Window and both margins then take
    // 1248 of 1280 dots, leaving room for what place_axis adds at the chart's end. The buffer must
    // be allocated by now.
    viewer.margin_x = int16_t(((int32_t(bb.bb_rowbytes) * 8 - app.view_width) / 16) * 8 - 16);
    viewer.margin_y = int16_t(((int32_t(bb.bb_rows) - app.view_height) / 16) * 8 - 16);
}

}  // namespace

void place_bbuff() {
    Rect& a = bb.bbuffrect;
    place_axis(bb.vid_x, red.chart_w, app.view_width, viewer.margin_x, a.left, a.right);
    place_axis(bb.vid_y, red.chart_h, app.view_height, viewer.margin_y, a.top, a.bottom);
}

void show_full() {
    viewer.max_x = up_to_multiple_of_8(positive_or_0(red.chart_w - app.view_width));
    viewer.max_y = positive_or_0(red.chart_h - app.view_height);
    // A chart drawn again may have shrunk under the window.
    bb.vid_x = clamped(bb.vid_x, viewer.max_x);
    bb.vid_y = clamped(bb.vid_y, viewer.max_y);
    app.cur_screen = ScreenId::chart_view;
    graphics_mode();
    place_bbuff();
    show_wait();
    fillbbuff();
    blank_status(text_x, 1, full_progress_blanks);
    show_status_with_name(text_x, 2, full_size_line().c_str());
    show_markers(1);
    flush_keys();
}

void set_ratio_index(ViewerCommand zoom) {
    show_markers(0);
    remember_centre(red.cur_red_index == red.fit_index);
    switch (zoom) {
    case ViewerCommand::enlarge: --red.cur_red_index; break;
    case ViewerCommand::fit_view: red.cur_red_index = red.fit_index; break;
    case ViewerCommand::normal_size: red.cur_red_index = 0; break;
    case ViewerCommand::reduce: ++red.cur_red_index; break;
    case ViewerCommand::none:
    case ViewerCommand::leave:
    case ViewerCommand::help:
    case ViewerCommand::up:
    case ViewerCommand::down:
    case ViewerCommand::left:
    case ViewerCommand::right:
    case ViewerCommand::page_up:
    case ViewerCommand::page_down:
    case ViewerCommand::page_left:
    case ViewerCommand::page_right:
    case ViewerCommand::top:
    case ViewerCommand::bottom:
    case ViewerCommand::top_left:
    case ViewerCommand::bottom_right:
        break;  // no other ratio
    }
    place_at_centre(red.cur_red_index == red.fit_index);
}

void remember_centre(bool fit) {
    const double r = ratio_now();
    if (fit) {
        viewer.centre_x = int32_t(bb.vid_x * r);
        viewer.centre_y = int32_t(bb.vid_y * r);
    } else {
        viewer.centre_x = int32_t((app.view_width / 2 + bb.vid_x) * r);
        viewer.centre_y = int32_t((app.view_height / 2 + bb.vid_y) * r);
    }
}

void place_at_centre(bool fit) {
    const double r = ratio_now();
    int32_t vx, vy;
    if (fit) {
        viewer.max_x = int16_t(int32_t(red.chart_w / r));
        viewer.max_y = int16_t(int32_t(red.chart_h / r));
        vx = int32_t(viewer.centre_x / r);
        vy = int32_t(viewer.centre_y / r);
    } else {
        viewer.max_x = up_to_multiple_of_8(positive_or_0(int32_t(red.chart_w / r - app.view_width)));
        viewer.max_y = positive_or_0(int32_t(red.chart_h / r - app.view_height));
        vx = int32_t(viewer.centre_x / r - app.view_width / 2);
        vy = int32_t(viewer.centre_y / r - app.view_height / 2);
    }
    bb.vid_x = clamped(vx, viewer.max_x);
    bb.vid_y = clamped(vy, viewer.max_y);
}

void show_markers(int16_t flag) {
    auto key_fields = [flag] {
        // A complaint about the followed file stands where the keys go.
        if (!flag || !watch_line.complaint.empty()) return;
        show_status(key_field_x, 2, key_field);
        show_status(arrows_x, 2, arrows_field);
    };
    if (viewer.max_y > 0) {
        int32_t y = int32_t(bb.vid_y) * (app.view_height - 8) / viewer.max_y + status_line_1;
        gfx_goto(app.view_width, int16_t(y));
        gfx_puts(flag ? vertical_marker : " ");
        key_fields();
    }
    if (viewer.max_x > 0) {
        int32_t x = int32_t(bb.vid_x) * (app.view_width - 8) / viewer.max_x;
        show_status(int16_t(x), 1, flag ? horizontal_marker : " ");
        key_fields();
    }
}

// Each pixel is inverted, so a second call at the same place restores the picture. The arms meet
// in a pixel that is inverted twice and so keeps its colour.
void toggle_cross() {
    const int16_t hw = int16_t(app.view_width / 16), hh = int16_t(app.view_height / 16);
    for (int32_t x = bb.vid_x - hw; x < bb.vid_x + hw; ++x) bb_xorpixel(int16_t(x), bb.vid_y);
    for (int32_t y = bb.vid_y - hh; y < bb.vid_y + hh; ++y) bb_xorpixel(bb.vid_x, int16_t(y));
    bb2screen(0, 0);
}

void accelerate(int16_t scan) {
    int32_t seconds = 0;
    int16_t millis = 0;
    // The second case covers a press just after the second changes: from 10 s 800 ms to 11 s 200
    // ms is 200 + 1000 - 800 = 400 ms, which is quick.
    clock_read(seconds, millis);
    const bool quick = (seconds == viewer.last_seconds && millis - viewer.last_millis < quick_ms) ||
                       (seconds == viewer.last_seconds + 1 && millis + 1000 - viewer.last_millis < quick_ms);
    if (viewer.just_drawn) {
        // The pass took its time; that is no pause of the user's.
        viewer.just_drawn = 0;
    } else {
        if (scan != viewer.last_key) viewer.repeat_count = 1;
        // The first press of a key counts 1, so the fourth quick repeat reaches 5 and doubles the
        // steps, and counting starts again. The increment comes last in the test, so slow presses
        // and other keys do not add to it.
        if (quick && scan == viewer.last_key && ++viewer.repeat_count > quick_repeats) {
            viewer.repeat_count = 1;
            viewer.v_step = std::min<int16_t>(most_v_step, int16_t(2 * viewer.v_step));
            viewer.h_step = std::min<int16_t>(most_h_step, int16_t(2 * viewer.h_step));
        }
        // A slow press halves the steps, down to 8; a quick change to another arrow keeps them.
        if (!quick) {
            viewer.repeat_count = 1;
            viewer.v_step = std::max<int16_t>(least_step, int16_t(viewer.v_step / 2));
            viewer.h_step = std::max<int16_t>(least_step, int16_t(viewer.h_step / 2));
        }
    }
    viewer.last_seconds = seconds;
    viewer.last_millis = millis;
    viewer.last_key = scan;
}

void redisplay() {
    graphics_mode();
    if (in_fit_view()) bb2screen(0, 0);
    else show_window();
    blank_status(text_x, 1, help_blanks);
    show_status_with_name(text_x, 2, (in_fit_view() ? fit_help_line() : help_line()).c_str());
}

void viewer_help() {
    text_mode();
    if (!show_help(app.data_dir, help_file)) alert_box(missing_help);
    redisplay();
    flush_keys();
}

ViewerCommand viewer_command(uint8_t c, int16_t scan) {
    for (const ViewerKey& k : viewer_keys)
        if (c != 0 ? k.letter == c : k.letter == 0 && k.scan == scan) return k.command;
    return ViewerCommand::none;
}

ViewerCommand viewer_key(uint8_t c, int16_t scan) {
    const ViewerCommand command = viewer_command(c, scan);
    // Every extended key, known or not, takes the markers (or the cross) off
    // and puts them back.
    if (c == 0) extended_key(command, scan);
    else letter_key(command);
    if (!is_arrow(command)) {
        viewer.last_key = 0;
        viewer.v_step = viewer.h_step = least_step;
    }
    // Keys held down during a render pass must not pile up.
    flush_keys();
    return command;
}

namespace {

constexpr int settle_ms = 30;             // a save is read once the file has been this long at rest

// The chart in the token file shown where the user was: the same point of
// the chart at the window's centre (under the cross), at the ratio nearest
// the one shown, or the fit view if that was up; the nearest place that is
// still there when the chart has shrunk.
void show_at_kept_place() {
    const bool was_fit = in_fit_view();
    const double was_ratio = ratio_now();
    remember_centre(was_fit);
    build_ratio_table();
    int16_t index = 0;
    for (int16_t i = 0; i <= red.fit_index; ++i)
        if (std::abs(red.reduction_ratio[i] - was_ratio) < std::abs(red.reduction_ratio[index] - was_ratio)) index = i;
    // The ratios are the new chart's own, so the one shown may be gone.
    if (was_fit) index = red.fit_index;
    red.cur_red_index = index;
    const bool fit = in_fit_view();
    place_at_centre(fit);
    graphics_mode();
    blank_status(0, 1, scroll_blanks);
    blank_status(0, 2, scroll_blanks);
    if (red.cur_red_index == 0) {
        show_full();
        return;
    }
    if (!fit) {
        place_bbuff();
        reduce_and_render();
        show_markers(1);
        return;
    }
    set_rect(bb.bbuffrect, 0, 0, int16_t(app.view_width + viewer.margin_x), int16_t(app.view_height + viewer.margin_y));
    const int16_t cross_x = bb.vid_x, cross_y = bb.vid_y;
    bb.vid_x = bb.vid_y = 0;
    reduce_and_render();
    bb.vid_x = cross_x;
    bb.vid_y = cross_y;
    toggle_cross();
}

// A save of the followed file: read it once it has settled, and show the
// new chart, or the last good one with what is wrong.
void follow_save(FileWatch& watch) {
    watch.settle(settle_ms);
    std::string complaint;
    const bool built = build_chart_again(complaint);
    watch_line.complaint = built ? std::string() : complaint;
    show_at_kept_place();
    wake_answered();
}

// While it lives, the waits for a key wake for the watched file too and
// line 2 says that the chart follows it.
class Following {
public:
    explicit Following(const FileWatch& watch) {
        set_input_wake(watch.descriptor());
        watch_line = WatchLine{true, {}};
    }
    ~Following() {
        watch_line = WatchLine{};
        set_input_wake(-1);
    }
    Following(const Following&) = delete;
    Following& operator=(const Following&) = delete;
};

// The watch while the design is first drawn: the error screen of a design
// that cannot be drawn is left by a save of the file as well as by a key.
FileWatch* watch_at_start = nullptr;
bool saved_at_start = false;
bool took_save_at_start() {
    if (!watch_at_start->take_events()) return false;
    saved_at_start = true;
    return true;
}

// The viewer's keys until Esc; with a watch, its saves as well.
void viewer_loop(FileWatch* watch) {
    for (;;) {
        if (key_waiting()) {
            int16_t scan = 0;
            uint8_t c = cp437_lower(read_key(&scan));
            if (viewer_key(c, scan) == ViewerCommand::leave) break;
        } else if (video.print_screen_flag) {
            answer_print_screen();
        } else if (watch && input_wake_ready()) {
            if (watch->take_events()) follow_save(*watch);
        } else if (watch) {
            wait_for_key_or_wake();
        } else {
            idle_wait();
        }
    }
}

}  // namespace

void view_chart() {
    if (!build_chart()) return;
    // A buffer with missing rows has been reported and given back.
    if (!alloc_bbuff()) return;
    start_viewer_state();
    show_full();
    viewer_loop(nullptr);
    free_bbuff();
    text_mode();
}

void view_chart_following() {
    FileWatch watch(app.input_name);
    if (!watch.ok()) {
        alert_box(watch.trouble());
        view_chart();
        return;
    }
    // A design that cannot be drawn is shown on the error screen until a
    // key, which leaves as from a view, or until the file is saved again,
    // when it is tried again.
    bool after_save = false;
    const std::string name = app.input_name;
    for (;;) {
        watch_at_start = &watch;
        saved_at_start = false;
        set_input_wake(watch.descriptor());
        set_wake_filter(took_save_at_start);
        const bool built = build_chart() != 0;
        set_wake_filter(nullptr);
        set_input_wake(-1);
        if (built) break;
        if (!saved_at_start) return;
        watch.settle(settle_ms);
        forget_failed_draw(name);
        after_save = true;
    }
    if (!alloc_bbuff()) return;
    {
        const Following following(watch);
        start_viewer_state();
        show_full();
        if (after_save) wake_answered();
        viewer_loop(&watch);
    }
    free_bbuff();
    text_mode();
}

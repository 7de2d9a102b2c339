// The screen viewer behind "draw Chart".
#pragma once
#include <cstdint>

struct ViewerState {
    int16_t max_x = 0;               // largest vid_x, vid_y at the current ratio
    int16_t max_y = 0;
    int16_t margin_x = 0;            // how far the buffer reaches beyond the window
    int16_t margin_y = 0;
    int32_t centre_x = 0;            // full-size chart point kept across a change of ratio
    int32_t centre_y = 0;
    int16_t v_step = 8;              // arrow-key steps: 8..128 and 8..256 dots
    int16_t h_step = 8;
    int16_t repeat_count = 0;        // quick repeats of the same arrow key
    int16_t last_key = 0;            // scan code of the last arrow key; 0 none
    int32_t last_seconds = 0;        // the clock when it came
    int16_t last_millis = 0;
    int16_t just_drawn = 0;          // a render pass ran: the next arrow keeps the steps
};

// What a key asks of the viewer. The key table in viewer.cpp says which key
// asks for which command; the status lines name the keys from that table.
enum class ViewerCommand : uint8_t {
    none,                            // a key the viewer does not know: nothing happens
    leave,                           // back to the main menu
    help,
    normal_size, enlarge, reduce, fit_view,
    up, down, left, right,           // the arrow keys, which accelerate
    page_up, page_down, page_left, page_right,
    top, bottom, top_left, bottom_right,
};

extern ViewerState viewer;
void reset(ViewerState& v);

void view_chart();
// The chart of the input file, drawn again each time the file is saved, at
// the same place and ratio; the viewer's keys work as in view_chart.
void view_chart_following();
void viewer_help();      // F1 in the chart view

// The steps of view_chart, each as designed.
void place_bbuff();                  // bbuffrect around the window
void show_full();                    // the first display at full size
void set_ratio_index(ViewerCommand zoom);  // a zoom command: another ratio, same centre
// The full-size point at the window's centre, or of the cross (fit true),
// and the window (the cross) there again at the current ratio, clamped.
void remember_centre(bool fit);
void place_at_centre(bool fit);
void show_markers(int16_t flag);     // 1 draw, 0 erase
void toggle_cross();                 // the fit view's mark, drawn or removed
void accelerate(int16_t scan);       // arrow-key steps from the key timing
void redisplay();                    // after help or a notice
// The command of a key (character lower-cased, scan code).
ViewerCommand viewer_command(uint8_t c, int16_t scan);
// One key of the viewer (character lower-cased, scan code); returns its command.
ViewerCommand viewer_key(uint8_t c, int16_t scan);

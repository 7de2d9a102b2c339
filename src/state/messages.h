// The message boxes every part of the program reports through, and the help
// file shown as a whole screen.
#pragma once
#include <cstdint>
#include <string>

void alert_box(const std::string& message);
// Lines 1 and 2 are printf formats of one double each; line 3 is plain text.
// Result 1 when accepted (any key but Esc), 0 on Esc.
[[nodiscard]] int16_t caution_box(const char* format1, double number1, const char* format2, double number2,
                    const char* text3);
void notice_box(const std::string& message);
[[noreturn]] void fatal_box(const std::string& message1, const std::string& message2, int32_t value);
// An alert that ends the program with status 1 once it is dismissed (or when
// no key can come any more).
[[noreturn]] void fatal_alert(const std::string& message);
void out_of_memory_report();     // sets app.run_failed = 1
// A batch run that cannot go on: the text on the printer stream, where a
// batch run's reports go, and once more on the terminal after the end;
// status 1.
[[noreturn]] void end_batch_run(const std::string& text);

// Shows the help file name of directory on a cleared text screen and waits
// for a key; 0 when the file cannot be opened.
[[nodiscard]] int16_t show_help(const std::string& directory, const std::string& name);

// The standard dialog frame, columns 15 to 64, rows 6 to 19, on a cleared
// text screen; it blinks when the flag is nonzero.
void draw_frame(int16_t blink);
constexpr int16_t frame_left = 15, frame_right = 64, frame_top = 6, frame_bottom = 19;

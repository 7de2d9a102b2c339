// The terminal backend: the virtual PC's text screen drawn with ncurses in
// the middle of the terminal, keys read through ncurses and turned into PC
// pairs, and the graphics screen shown as a sixel or kitty image or as a
// mosaic of symbols, as large as the terminal has room for. The terminal is
// given back as it was at every end, and while the program is suspended.
#include <curses.h>
#include <term.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "platform/pc/settings.h"
#include "platform/backend/choose.h"
#include "platform/pc/backend.h"
#include "platform/backend/tty_keys.h"
#include "platform/backend/tty_picture.h"
#include "platform/backend/tty_signals.h"
#include "platform/host/cp437.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/wakeup.h"
#include "platform/pc/program.h"
#include "platform/pc/vpc.h"

// ncurses' macros for terminfo capabilities would clash with our names.
#undef lines
#undef columns

namespace {

constexpr int read_slice_ms = 250;           // how often a long wait looks at the end request
constexpr int answer_wait_ms = 200;          // how long the terminal may take to say what it is
constexpr size_t max_answer_bytes = 1024;
constexpr int status_interrupted = 130;      // 128 + SIGINT, as a shell reports Ctrl-C
constexpr int assumed_cell_width = 10, assumed_cell_height = 20;   // when the terminal does not say
constexpr int max_early_errors = 20;         // reads that fail at once this often: the input is gone

bool mosaic_drawn = false;                   // for the hint at the window backend

constexpr const char* kitty_delete_all = "\x1b_Ga=d,d=A,q=2\x1b\\";
// Every mouse reporting mode ncurses may have asked for, off.
constexpr const char* mouse_reports_off = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Extended terminfo names of the Ctrl keys the line editor and viewer use.
constexpr const char* ctrl_key_names[4] = {"kLFT5", "kRIT5", "kHOM5", "kEND5"};

const char* capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return (s && s != reinterpret_cast<char*>(-1)) ? s : nullptr;
}

// Terminfo strings may carry padding ("$<5>"), which only tputs understands.
std::string without_padding(const char* s) {
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close) {
                p = close;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// The PC's text cursor is a blinking underline; a block cursor would hide
// the first letter of a highlighted menu item. Terminals whose description
// says how to shape the cursor get the PC's shape, and at every end the
// terminal's default shape (CSI 0 SP q), whatever the user chose for it,
// rather than the shape the description names. Empty for the others.
struct CursorShape {
    std::string pc = {};
    std::string terminal = {};
};

constexpr const char* default_cursor_shape = "\x1b[0 q";

CursorShape cursor_shape() {
    constexpr int blinking_underline = 3;
    const char* set = capability("Ss");
    if (!set) return {};
    const char* pc = tiparm(set, blinking_underline);
    if (!pc) return {};
    return CursorShape{without_padding(pc), default_cursor_shape};
}

// A terminal without an alternate screen (the Linux console, vt100) keeps
// the program's last screen under the shell's prompt: it is cleared at the
// end instead, the cursor left at the top. Empty where the screen comes back.
std::string clear_at_end() {
    if (capability("rmcup")) return {};
    const char* clear = capability("clear");
    return clear ? without_padding(clear) : std::string();
}

// What takes the terminal again after the stop handler gave it back: the
// program's screen and the keypad's application mode.
std::string enter_bytes() {
    std::string out;
    for (const char* name : {"smcup", "smkx"})
        if (const char* s = capability(name)) out += without_padding(s);
    return out;
}

// What the crash and stop handlers write: whatever sequence was being sent
// cancelled (CAN), keypad off, attributes off, cursor shown in its own
// shape, mouse reports off, the normal screen back or the screen cleared.
std::string reset_bytes(bool kitty, const CursorShape& cursor) {
    std::string out = "\x18";
    if (kitty) out += kitty_delete_all;
    for (const char* name : {"rmkx", "sgr0", "cnorm"})
        if (const char* s = capability(name)) out += without_padding(s);
    out += cursor.terminal;
    if (capability("kmous")) out += mouse_reports_off;
    if (const char* s = capability("rmcup")) out += without_padding(s);
    out += clear_at_end();
    return out;
}

TtyKeyCodes ctrl_key_codes() {
    int found[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i)
        if (const char* s = capability(ctrl_key_names[i])) {
            int code = key_defined(s);
            if (code > 0) found[i] = code;
        }
    return TtyKeyCodes{found[0], found[1], found[2], found[3]};
}

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Characters outside ASCII need a UTF-8 locale for the character type; the
// rest of the locale (numbers, messages) stays as the program expects it.
bool use_utf8_characters() {
    if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
    return std::setlocale(LC_CTYPE, "C.UTF-8") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Asks the terminal what pictures it shows and how large, once, before
// ncurses reads anything, so that the answers never reach the program as
// keys. A terminal that does not answer costs at most a short wait.
TerminalAnswers ask_terminal(const TermEnv& env, int in_fd, int out_fd) {
    termios old{};
    if (::tcgetattr(in_fd, &old) != 0) return {};
    termios quiet = old;
    quiet.c_lflag &= tcflag_t(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    ::tcsetattr(in_fd, TCSANOW, &quiet);
    std::string answer;
    if (write_all(out_fd, terminal_query(env))) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_wait_ms);
        while (!terminal_answers_complete(answer)) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
            if (left <= 0) break;
            pollfd p{in_fd, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) break;
            char buf[256];
            ssize_t n = ::read(in_fd, buf, sizeof buf);
            if (n <= 0) break;
            answer.append(buf, size_t(n));
            if (answer.size() > max_answer_bytes) break;
        }
    }
    ::tcsetattr(in_fd, TCSANOW, &old);
    return parse_terminal_answers(answer);
}

CellBox cell_size_of_terminal(int fd) {
    CellBox cells;
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
        cells.cell_width = std::max(1, ws.ws_xpixel / ws.ws_col);
        cells.cell_height = std::max(1, ws.ws_ypixel / ws.ws_row);
    } else {
        cells.cell_width = assumed_cell_width;
        cells.cell_height = assumed_cell_height;
    }
    return cells;
}

attr_t curses_attr(uint8_t attr) {
    attr_t a = A_NORMAL;
    if (attr & attr_reverse) a |= A_REVERSE;
    if (attr & attr_blink) a |= A_BLINK;
    return a;
}

void put_char(int row, int col, char32_t ch, attr_t attr) {
    wchar_t wc[2] = {wchar_t(ch), 0};
    cchar_t cell;
    setcchar(&cell, wc, attr, 0, nullptr);
    mvadd_wch(row, col, &cell);   // the bottom right cell reports an error but is drawn
}

// What is on the terminal now, so that the next picture knows what to redo.
enum class Shown : uint8_t { nothing, text, mosaic, image, too_small };

// The owner of the curses screen; the terminal is given back (endwin) before
// it goes.
struct ScreenFree {
    void operator()(SCREEN* s) const { delscreen(s); }
};
using ScreenPtr = std::unique_ptr<SCREEN, ScreenFree>;

class TtyBackend : public Backend {
public:
    TtyBackend(ScreenPtr screen, PictureMode mode, PixelSize sixel_limit, TtyKeyCodes codes, CursorShape cursor,
               int out_fd)
        : screen_(std::move(screen)), picture_mode_(mode), sixel_limit_(sixel_limit), codes_(codes), cursor_(std::move(cursor)), out_fd_(out_fd),
          start_(std::chrono::steady_clock::now()), clear_at_end_(clear_at_end()), enter_bytes_(enter_bytes()) {
        write_all(out_fd_, cursor_.pc);
    }

    ~TtyBackend() override { stop(); }

    void present(bool before_key_wait) override {
        if (stopped_) return;
        if (TtyContinued how = tty_take_continued(); how != TtyContinued::no) return redraw_after_stop(how);
        bool changed = vpc.generation != shown_generation_ || shown_ == Shown::nothing;
        if (!picture_due(pacing_, now_ms(), before_key_wait, changed)) return;
        show();
        picture_made(pacing_, now_ms());
    }

    // A screen that came and goes between two frames (the printing screen
    // of a short print) is shown once before the next mode replaces it; the
    // work goes on at once, with nothing waited for.
    void mode_ending() override {
        if (stopped_ || vpc.mode == shown_mode_ || vpc.generation == shown_generation_) return;
        show();
        picture_made(pacing_, now_ms());
    }

    bool wait_input(int timeout_ms) override {
        if (stopped_) return false;
        // A poll comes from work under way (a band printed): a change it
        // has made since the last picture is shown once its frame is due.
        if (timeout_ms == 0) present(false);
        // A batch run finishes the file under way first: a poll then only
        // notes a request to end.
        const bool hold_ends = timeout_ms == 0 && end_requests.between_files_only;
        if (!hold_ends) end_if_asked();
        int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
        for (;;) {
            int64_t now = now_ms();
            int64_t wait = read_slice_ms;
            if (deadline >= 0) wait = std::min<int64_t>(wait, std::max<int64_t>(deadline - now, 0));
            // A sequence under way is waited for even by a poll, so that a lone
            // ESC becomes the Esc key without spinning.
            int64_t expiry = tty_ms_until_expiry(decoder_, now);
            if (expiry >= 0) wait = expiry;
            // Waiting for a followed file as well: whichever comes first.
            if (wait > 0 && input_wake() >= 0 && decoder_.pending.empty()) {
                if (wait_for_terminal_or_wake(int(wait))) return true;
                wait = 0;
            }
            bool got_key = read_once(int(wait), hold_ends, timeout_ms != 0);
            if (!hold_ends) end_if_asked();
            if (TtyContinued how = tty_take_continued(); how != TtyContinued::no) redraw_after_stop(how);
            if (!input_alive_) return false;
            if (got_key && decoder_.pending.empty()) return true;
            if (deadline >= 0 && now_ms() >= deadline && decoder_.pending.empty()) return true;
        }
    }

    int64_t now_ms() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    }

    void stop() override {
        if (stopped_) return;
        stopped_ = true;
        give_terminal_back();
        screen_.reset();
        tty_signals_remove();
    }

    void take_end_request() override {
        if (stopped_) return;
        // A Ctrl-C typed since the last read is still in the terminal's queue.
        read_once(0, true);
        end_if_asked();
    }

private:
    // A request to end (Ctrl-C, SIGTERM, SIGHUP) becomes a clean end here,
    // where the program is waiting and unwinding is safe.
    void end_if_asked() {
        if (interrupted_) end_program(status_interrupted);
        if (int sig = tty_end_request()) end_program(128 + sig);
    }

    // One read with a timeout; true when a key was pushed. hold_ends: a
    // Ctrl-C is noted, not acted on. program_waits: the program waits for a
    // key (it is not polling in the middle of work).
    // Waits up to wait_ms on the terminal and the descriptor of wakeup.h;
    // true when the descriptor is readable (the terminal's bytes are read
    // by read_once after it). A signal ends the wait early, as it ends a read.
    static bool wait_for_terminal_or_wake(int wait_ms) {
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {input_wake(), POLLIN, 0}};
        if (::poll(p, 2, wait_ms) <= 0) return false;
        return (p[1].revents & POLLIN) != 0;
    }

    bool read_once(int wait_ms, bool hold_ends = false, bool program_waits = false) {
        timeout(wait_ms);
        wint_t wch = 0;
        auto asked = std::chrono::steady_clock::now();
        int r = wget_wch(stdscr, &wch);
        int64_t now = now_ms();
        events_.clear();
        if (r == ERR) {
            // A read cut short by a stop and continue is no sign that the input is gone.
            if (!tty_continued_pending()) note_failed_read(asked, wait_ms);
            tty_expire(decoder_, now, events_);
        } else if (r == KEY_CODE_YES && wch == KEY_MOUSE) {
            early_errors_ = 0;
            MEVENT report {};
            if (getmouse(&report) == OK) tty_mouse(uint64_t(report.bstate), events_);
        } else {
            early_errors_ = 0;
            tty_feed(decoder_, codes_, TtyInput{r == KEY_CODE_YES, uint32_t(wch)}, now, events_);
        }
        bool got_key = false;
        for (const TtyEvent& e : events_) {
            if (e.kind == TtyEvent::interrupt) {
                if (!hold_ends) end_program(status_interrupted);
                interrupted_ = true;
                continue;
            }
            if (e.kind == TtyEvent::resize) {
                after_resize();
                continue;
            }
            if (e.kind == TtyEvent::suspend) {
                suspend();
                continue;
            }
            if (e.kind == TtyEvent::repaint) {
                redraw_all();
                continue;
            }
            // Keys typed while the screen cannot be seen would be carried out blind.
            if (terminal_too_small()) continue;
            if (e.kind == TtyEvent::wheel_up || e.kind == TtyEvent::wheel_down) {
                // The wheel moves the chart as Up and Down do, and only there.
                if (!program_waits || vpc.mode == VideoMode::text) continue;
                kbd_push(Key{0, e.kind == TtyEvent::wheel_up ? scan_up : scan_down});
                got_key = true;
                continue;
            }
            kbd_push(e.pc_key);
            got_key = true;
        }
        return got_key;
    }

    // A read that fails long before its time is up means the terminal has
    // gone (end of file, hang-up), unless a signal cut it short.
    void note_failed_read(std::chrono::steady_clock::time_point asked, int wait_ms) {
        auto took = std::chrono::steady_clock::now() - asked;
        if (wait_ms < 20 || took >= std::chrono::milliseconds(wait_ms / 2)) {
            early_errors_ = 0;
            return;
        }
        pollfd p{0, POLLIN, 0};
        bool hung_up = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
        if (hung_up || ++early_errors_ >= max_early_errors) input_alive_ = false;
    }

    // ncurses has taken the new size already; everything is drawn anew.
    void after_resize() { redraw_all(); }

    // The whole screen from the virtual PC, pictures included, over
    // whatever else reached the terminal meanwhile.
    void redraw_all() {
        forget_screen();
        present(true);
    }

    // The terminal as the shell had it: the last picture taken off, the
    // normal screen and modes back (or the screen cleared where there is
    // no other one), the user's cursor shape.
    void give_terminal_back() {
        if (shown_ == Shown::image && picture_mode_ == PictureMode::kitty) write_all(out_fd_, kitty_delete_all);
        want_mouse(false);
        endwin();
        write_all(out_fd_, clear_at_end_);
        write_all(out_fd_, cursor_.terminal);
    }

    // Ctrl-Z: the program stops as a full-screen program does, the terminal
    // in the shell's hands, and comes back with the whole screen drawn.
    void suspend() {
        if (!tty_job_control()) return;   // started where nothing could bring it back
        give_terminal_back();
        tty_stop_for_job_control();
        tty_take_continued();
        take_terminal_again();
    }

    // A stop from outside. Where the handler gave the terminal back, ncurses
    // still believes it has it: the program's screen and keypad are entered
    // again by hand (a second leave would move the shell's cursor), and the
    // cursor's visibility is made known to ncurses afresh. Either way the
    // modes are the program's again: a shell may have set its own meanwhile.
    void redraw_after_stop(TtyContinued how) {
        if (how == TtyContinued::terminal_given_back) {
            write_all(out_fd_, enter_bytes_);
            curs_set(1);
        }
        reset_prog_mode();
        take_terminal_again();
    }

    // The next refresh puts ncurses' modes and screen back; the mouse is
    // asked for again by the picture that wants it.
    void take_terminal_again() {
        write_all(out_fd_, cursor_.pc);
        want_mouse(false);
        redraw_all();
    }

    // Mouse reports are asked of the terminal only while the chart is
    // shown, so that everywhere else the terminal's own selection works.
    void want_mouse(bool on) {
        if (on == mouse_on_) return;
        mousemask(on ? BUTTON4_PRESSED | BUTTON5_PRESSED : 0, nullptr);
        mouse_on_ = on;
    }

    bool terminal_too_small() const { return LINES < text_rows || COLS < text_cols; }

    void forget_screen() {
        if (shown_ == Shown::image && picture_mode_ == PictureMode::kitty) write_all(out_fd_, kitty_delete_all);
        shown_ = Shown::nothing;
        drawn_valid_ = false;
        clearok(curscr, TRUE);
        erase();
    }

    // Switching between kinds of picture starts from an empty terminal.
    void enter(Shown kind) {
        if (shown_ == kind) return;
        forget_screen();
        shown_ = kind;
    }

    void show_too_small() {
        enter(Shown::too_small);
        erase();
        char line[96];
        std::snprintf(line, sizeof line, "Tessary needs a terminal of %d x %d;", text_cols, text_rows);
        mvaddnstr(0, 0, line, COLS);
        std::snprintf(line, sizeof line, "this one is %d x %d.", COLS, LINES);
        if (LINES > 1) mvaddnstr(1, 0, line, COLS);
        if (LINES > 2) mvaddnstr(2, 0, "Please make the window larger.", COLS);
        curs_set(0);
        refresh();
    }

    void show() {
        shown_generation_ = vpc.generation;
        shown_mode_ = vpc.mode;
        want_mouse(vpc.mode != VideoMode::text && !terminal_too_small());
        if (terminal_too_small()) return show_too_small();
        if (vpc.mode == VideoMode::text) return show_text();
        if (picture_mode_ == PictureMode::symbols) return show_mosaic();
        show_image();
    }

    // The PC's screen stands in the middle of a larger terminal.
    int text_top() const { return std::max(0, (LINES - text_rows) / 2); }
    int text_left() const { return std::max(0, (COLS - text_cols) / 2); }

    CellBox terminal_cells() const {
        CellBox terminal = cell_size_of_terminal(out_fd_);
        terminal.cols = COLS;
        terminal.rows = LINES;
        terminal.sixel_limit = sixel_limit_;
        return terminal;
    }

    void show_text() {
        enter(Shown::text);
        int top = text_top(), left = text_left();
        for (int r = 0; r < text_rows; ++r)
            for (int c = 0; c < text_cols; ++c) {
                const TextCell& cell = vpc.cells[r][c];
                TextCell& was = drawn_[r][c];
                if (drawn_valid_ && cell.ch == was.ch && cell.attr == was.attr) continue;
                put_char(top + r, left + c, cp437_to_unicode[cell.ch], curses_attr(cell.attr));
                was = cell;
            }
        drawn_valid_ = true;
        move(top + std::clamp<int>(vpc.cursor_row, 0, text_rows - 1),
             left + std::clamp<int>(vpc.cursor_col, 0, text_cols - 1));
        curs_set(1);
        refresh();
    }

    // The mosaic takes the largest box of cells in the screen's proportions;
    // its status lines may reach into the margins beside it.
    void show_mosaic() {
        bool fresh = shown_ != Shown::mosaic;
        mosaic_drawn = true;
        enter(Shown::mosaic);
        MosaicPlace place = place_mosaic(vpc.mode, terminal_cells());
        Picture native = native_picture(vpc);
        // Text on the graphics screen is drawn with the full-size font, which is also the BIOS's.
        std::vector<std::u32string> rows = screen_mosaic(native, vpc.bios_font, place.cols, place.rows, place.col, COLS);
        if (fresh || mosaic_.size() != rows.size()) mosaic_.assign(rows.size(), std::u32string());
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size() && int(c) < COLS; ++c) {
                if (c < mosaic_[r].size() && mosaic_[r][c] == rows[r][c]) continue;
                put_char(place.row + int(r), int(c), rows[r][c], A_NORMAL);
            }
        mosaic_ = std::move(rows);
        curs_set(0);
        refresh();
    }

    // The image is written straight to the terminal after ncurses has done
    // its part; the cursor is then put back where ncurses believes it is.
    void show_image() {
        if (shown_ != Shown::image) {
            enter(Shown::image);
            curs_set(0);
            refresh();
        }
        PlacedImage image = place_image(native_picture(vpc), vpc.mode, picture_mode_, terminal_cells());
        std::string bytes = image_bytes(image, picture_mode_);
        if (bytes.empty()) {
            picture_mode_ = PictureMode::symbols;   // this terminal gets the mosaic from now on
            return show_mosaic();
        }
        char at[32];
        std::snprintf(at, sizeof at, "\x1b[%d;%dH", image.row + 1, image.col + 1);
        std::string out = at;
        if (picture_mode_ == PictureMode::kitty) out = kitty_delete_all + out;
        out += bytes;
        int y = 0, x = 0;
        getyx(curscr, y, x);
        char home[32];
        std::snprintf(home, sizeof home, "\x1b[%d;%dH", y + 1, x + 1);
        out += home;
        write_all(out_fd_, out);
    }

    ScreenPtr screen_ = {};
    PictureMode picture_mode_ = PictureMode::symbols;
    PixelSize sixel_limit_ = assumed_sixel_limit;
    TtyKeyCodes codes_ = {};
    CursorShape cursor_ = {};
    int out_fd_ = 1;
    std::chrono::steady_clock::time_point start_;
    std::string clear_at_end_ = {};
    std::string enter_bytes_ = {};
    TtyKeyDecoder decoder_ = {};
    std::vector<TtyEvent> events_ = {};
    bool stopped_ = false;
    bool interrupted_ = false;     // a Ctrl-C held for the end of the file under way
    bool mouse_on_ = false;
    bool input_alive_ = true;
    int early_errors_ = 0;
    Shown shown_ = Shown::nothing;
    uint64_t shown_generation_ = 0;
    VideoMode shown_mode_ = VideoMode::text;   // the mode of the last picture
    FramePacing pacing_ = {};
    TextCell drawn_[text_rows][text_cols] = {};
    bool drawn_valid_ = false;
    std::vector<std::u32string> mosaic_ = {};
};

// The kind of picture and, for sixel images, the largest the terminal shows.
struct TerminalPictures {
    PictureMode mode = PictureMode::symbols;
    PixelSize sixel_limit = assumed_sixel_limit;
};

TerminalPictures pictures_for_this_terminal() {
    TermEnv env = term_env_from_environment();
    TerminalAnswers answers;
    if (terminal_worth_asking(settings.graphics, env)) answers = ask_terminal(env, 0, 1);
    return TerminalPictures{choose_picture_mode(settings.graphics, env, answers), answers.sixel_limit};
}

}  // namespace

bool tty_drew_mosaic() { return mosaic_drawn; }

std::unique_ptr<Backend> make_tty_backend() {
    if (!::isatty(0) || !::isatty(1)) return nullptr;
    termios shell_modes{};
    if (::tcgetattr(1, &shell_modes) != 0) return nullptr;
    if (!use_utf8_characters()) return nullptr;
    TerminalPictures pictures = pictures_for_this_terminal();
    PictureMode mode = pictures.mode;

    ScreenPtr screen(newterm(nullptr, stdout, stdin));
    if (!screen) return nullptr;
    if (!capability("cup")) {   // a terminal that cannot place the cursor cannot show a screen
        endwin();
        return nullptr;
    }
    set_escdelay(int(tty_escape_delay_ms));
    raw();        // Ctrl-C arrives as a byte and ends the program at a safe point
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    mouseinterval(0);   // wheel reports at once, not held back to tell clicks apart
    CursorShape cursor = cursor_shape();
    tty_signals_install(reset_bytes(mode == PictureMode::kitty, cursor), shell_modes, 1);
    return std::make_unique<TtyBackend>(std::move(screen), mode, pictures.sixel_limit, ctrl_key_codes(), std::move(cursor), 1);
}

// Main-menu actions performed in process: the options loop with keys typed
// ahead, and what prettifying shows while it works.
#include <deque>
#include "shell/mainloop.h"
#include "spine_fixture.h"

namespace spine_test {
namespace {

// Keys arrive in bursts, as from someone typing ahead: each wait gets the
// whole next burst at once. Every screen drawn, not only those shown at a
// key wait, is kept too.
struct Bursts : TypedKeys {
    std::deque<std::vector<Key>> bursts;
    std::vector<Screen> drawn;
    void present(bool before_key_wait) override {
        drawn.push_back(snapshot());
        TypedKeys::present(before_key_wait);
    }
    bool wait_input(int timeout_ms) override {
        if (timeout_ms == 0 || bursts.empty()) return timeout_ms == 0;
        for (Key k : bursts.front()) kbd_push(k);
        bursts.pop_front();
        return true;
    }
};

struct SpineActions : SpineTest {
    Bursts* keys = nullptr;
    void SetUp() override {
        SpineTest::SetUp();
        auto b = std::make_unique<Bursts>();
        keys = b.get();
        typed = keys;
        backend = std::move(b);
    }
};

constexpr int16_t options_action = 6, prettify_action = 3;

TEST_F(SpineActions, TheOptionsMenuDropsWhatWasTypedAheadAfterEveryKey) {
    keys->bursts = {{down, down, down}, {down, up}, {esc, down}};
    app.menu_choice = options_action;
    perform_action();
    // One key of each burst counted: two steps down, then Esc.
    EXPECT_EQ(menus.options_menu.current, 2);
    EXPECT_TRUE(keys->bursts.empty());
    EXPECT_TRUE(vpc.keys.empty());   // the Down behind the Esc went too
    EXPECT_TRUE(screen_contains(snapshot(), "Tessary Main Menu"));
}

TEST_F(SpineActions, PrettifyShowsItsWaitInTheFrameThenRewritesTheFile) {
    ASSERT_TRUE(write_file(dir + "/a.qx", "title \"t\"  begin \"x\" end\n"));
    app.input_name = "a.qx";
    menus.main_menu.current = prettify_action;
    app.menu_choice = prettify_action;
    perform_action();

    bool waited_in_frame = false;
    for (const Screen& s : keys->drawn)
        waited_in_frame |= screen_cells(s, 23, 10, 33) == "Please wait, prettify in process." &&
                           screen_cells(s, 15, 6, 1) == "\u250c" && screen_cells(s, 64, 19, 1) == "\u2518";
    EXPECT_TRUE(waited_in_frame);
    EXPECT_EQ(read_file(dir + "/a.qx"), "title \"t\"\nbegin\n  \"x\"\nend\n");
    Screen after = snapshot();
    EXPECT_TRUE(screen_contains(after, "Tessary Main Menu"));
    EXPECT_EQ(screen_attrs(after, 20, 14, 19), std::string(19, 'r'));   // "Prettify input file" still highlighted
}

}  // namespace
}  // namespace spine_test

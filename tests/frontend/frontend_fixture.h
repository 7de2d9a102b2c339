// A clean program state for front-end tests: batch or interactive reports,
// the printer sink in a file of the test's own, and a design put straight
// into the input record.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "frontend/parser.h"
#include "platform/pc/settings.h"
#include "platform/pc/printer.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "prettify/prettify.h"
#include "state/appstate.h"
#include "support/support.h"
#include "support/program_state.h"

struct FrontEnd : ::testing::Test {
    std::string dir;
    std::string printer_file;

    void SetUp() override {
        printer_close();
        reset_program_state();
        dir = make_temp_dir();
        printer_file = dir + "/printer.prn";
        settings.printer = printer_file;
        printer_open();
        app.batch_mode = true;
        app.input_name = "design.qx";
    }

    void TearDown() override {
        printer_close();
        reset(tree);
        settings = Settings{};
    }

    // Everything sent to the printer so far.
    std::string printed() {
        printer_flush();
        return read_file(printer_file);
    }

    void use_text(const std::string& text) { set_input_text(input, text.data(), text.size()); }

    // The loaded text as it stands now.
    std::string text_now() const {
        return std::string(reinterpret_cast<const char*>(input.buffer.data()), size_t(input.input_length));
    }
};

// A design with '@' marking where the error is expected, and that position.
struct MarkedText {
    std::string text;
    int32_t pos = -1;
};

inline MarkedText unmark(const std::string& marked) {
    MarkedText m;
    size_t at = marked.find('@');
    m.text = marked;
    if (at != std::string::npos) {
        m.text.erase(at, 1);
        m.pos = int32_t(at);
    }
    return m;
}

/*
 * Puts the program's global state records back to their start values, so that a test inherits
 * nothing in them from an earlier one in the same process. SpineTest calls it first in SetUp, then
 * resets the printer itself and installs a new backend. A record added to the program needs its
 * own reset here.
 */
#include "support/program_state.h"
#include "construct/layout.h"
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "frontend/parser.h"
#include "output/print.h"
#include "output/viewer.h"
#include "platform/pc/lineedit.h"
#include "platform/pc/program.h"
#include "platform/pc/video.h"
#include "platform/pc/vpc.h"
#include "prettify/prettify.h"
#include "state/appstate.h"
#include "shell/menu.h"
#include "state/options.h"
#include "tokens/bbuff.h"
#include "tokens/fonts.h"
#include "tokens/ratios.h"
#include "tokens/reduce.h"
#include "tokens/tokenfile.h"

void reset_program_state() {
    reset(tree);
    reset(app);
    reset(options);
    reset(geometry);
    reset(defaults_state);
    reset(input);
    reset(scan);
    reset(pretty);
    reset(layout);
    reset(pen);
    reset(token_writes);
    reset(font);
    reset(bb);
    reset(red);
    reset(print_job);
    reset(viewer);
    vpc.monochrome = false;
    reset(vpc);
    reset(end_requests);
    reset(video);
    reset(line_edit);
    reset(menus);
}

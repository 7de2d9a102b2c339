// Every subsystem's state back to the program's initial state, for a test
// that starts afresh. The printer, the settings and the backend are left to
// the test, which chooses its own.
#pragma once

void reset_program_state();

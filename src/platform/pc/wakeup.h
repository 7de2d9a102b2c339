// Something besides a key that may end the program's wait for input: a
// descriptor the program names here (the watch of a file it shows) becomes
// readable. While the program waits for either (wait_for_key_or_wake),
// every backend's wait_input waits on it together with its own input and
// returns, without a key, once it is readable; the program then looks at
// what came. Any other wait (a dialog's read_key) is for keys alone, so
// that a change nobody looks at yet cannot make it spin.
#pragma once

// fd < 0: none any more.
void set_input_wake(int fd);
// True when the descriptor is readable now (never waits).
bool input_wake_ready();
// True while the program names a descriptor (a file is being followed).
bool input_wake_set();
// Not every wake is a change the program waits for (the folder of a
// followed file has other files). A wait that ends only on a change asks
// this filter, which takes what came and says whether it was one; none:
// every wake is.
void set_wake_filter(bool (*took_change)());
bool wake_was_change();

// The program has drawn what a wake brought (not every wake brings
// something: the folder of a watched file has other files). A key script
// that waits for a change goes on only after that.
void wake_answered();
unsigned wakes_answered();

// For the keyboard: the wait under way is for the descriptor too.
void arm_input_wake(bool armed);
// For the backends: the descriptor to wait on besides their input, or -1
// when the wait under way is for keys alone.
int input_wake();

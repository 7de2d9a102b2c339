// Placeholder until the terminal backend is built.
#include "platform/backend/backend.h"
std::unique_ptr<Backend> make_tty_backend() { return nullptr; }

// The settings, from the environment.
#include "platform/pc/settings.h"
#include <cstdlib>

Settings settings;

namespace {

// Unset and set-but-empty both come back as an empty string; building a std::string from getenv's
// null would be undefined.
std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

void reset(Settings& s) { s = Settings{}; }

void read_settings() {
    settings = Settings{};
    settings.display = env_or_empty("TESSARY_DISPLAY");
    settings.printer = env_or_empty("TESSARY_PRINTER");
    settings.graphics = env_or_empty("TESSARY_GRAPHICS");
    // keys is empty both for an unset and for an empty TESSARY_KEYS; this flag tells them apart.
    settings.keys_set = std::getenv("TESSARY_KEYS") != nullptr;
    settings.keys = env_or_empty("TESSARY_KEYS");
    settings.screen_log = env_or_empty("TESSARY_SCREEN_LOG");
}

bool adapter_is_mono() { return env_or_empty("TESSARY_ADAPTER") == "mono"; }

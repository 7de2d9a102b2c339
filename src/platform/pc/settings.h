// The settings of a run, read once from the environment at start.
#pragma once
#include <string>

// Everything read from the environment, once, at start. TESSARY_ADAPTER=mono
// is not kept here: it chooses the adapter of the virtual PC (vpc.monochrome).
struct Settings {
    std::string display = {};     // TESSARY_DISPLAY: "tty", "headless" or empty (choose)
    std::string printer = {};     // TESSARY_PRINTER
    std::string graphics = {};    // TESSARY_GRAPHICS
    std::string keys = {};        // TESSARY_KEYS (a key script); empty: standard input
    bool keys_set = false;
    std::string screen_log = {};  // TESSARY_SCREEN_LOG
};

extern Settings settings;
void reset(Settings& s);

// Reads the settings from the environment (platform_start does it once).
void read_settings();
// TESSARY_ADAPTER=mono: the virtual PC has the monochrome card.
bool adapter_is_mono();

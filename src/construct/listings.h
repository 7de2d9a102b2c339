// Diagnostic listings of the construction's internal data: a Box record, the
// input text as text or hex, a memory block, rows of the bit buffer, free
// memory. Nothing in the program calls them; a developer does while tracing
// a build, and qxtool does for its listings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include "frontend/box.h"
#include "frontend/inputtext.h"
#include "tokens/tokenfile.h"

// Where a listing goes: the printer stream unless a caller names another.
struct ListingSink {
    void (*write)(const char* data, size_t n) = nullptr;
    void (*flush)() = nullptr;
};

extern const ListingSink printer_sink;

// Lists one Box; gives its next, so a sequence is listed by calling it until null.
Box* list_box(Box* b, const ListingSink& sink = printer_sink);
void listtext(InputText& text, const ListingSink& sink = printer_sink);
void dump_text(const InputText& text, const ListingSink& sink = printer_sink);
void dump_block(std::span<const uint8_t, 64> block, const ListingSink& sink = printer_sink);
void dump_rows(int16_t first, int16_t count, const ListingSink& sink = printer_sink);
// Allocates at most 1000 blocks of 1000 bytes; the free bytes found.
uint32_t count_free_pages(const ListingSink& sink = printer_sink);

// One token record as qxtool lists it: "moveto H V", "lineto H V",
// "drawtext START COUNT \"TEXT\"", "framerect TOP LEFT BOTTOM RIGHT",
// "penpat P0 .. P7", "pensize W H", "penstate P0 .. P7 W H".
std::string token_line(const Token& t, const InputText& text);

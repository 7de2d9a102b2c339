// The entry points of the fuzz targets: each takes one input of arbitrary
// bytes, runs it through a part of the program that reads outside input, and
// checks what must hold whatever the bytes were. The libFuzzer targets of
// fuzz/ and the replay of kept inputs in tests/fuzz/ call the same functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What one run found: empty when every check held, otherwise what failed.
// Sanitizer faults end the process on their own and never get here.
using FuzzVerdict = std::string;

struct FuzzEntry {
    const char* name;           // also the folder of its kept inputs: tests/fuzz_inputs/<name>/
    FuzzVerdict (*run)(const uint8_t* data, size_t size);
};

// The design text through the parser, in batch mode and interactively (the
// syntax error display).
FuzzVerdict fuzz_parse_design(const uint8_t* data, size_t size);
// The design text through the prettifier: a prettified text must parse to
// the same tree as the original, and prettify to itself.
FuzzVerdict fuzz_prettify(const uint8_t* data, size_t size);
// The first 18 bytes (or fewer) as the defaults file, the rest as a design:
// built as a batch run builds it, printed, and drawn at the smallest view.
FuzzVerdict fuzz_chart(const uint8_t* data, size_t size);
// The first byte picks adapter and video mode, the rest goes to the console
// and to graphics text.
FuzzVerdict fuzz_console(const uint8_t* data, size_t size);
// The bytes as a design file, loaded as the program loads it: a UTF-8 design
// must decode a character a letter and spell back to exactly the bytes read,
// any other file must load byte for byte; a file without CRs is stored again
// as it was; prettified, every character but the white space must come back
// as it was.
FuzzVerdict fuzz_load_design(const uint8_t* data, size_t size);
// The bytes as a key script, read and played by the headless backend.
FuzzVerdict fuzz_key_script(const uint8_t* data, size_t size);
// The bytes as a printer stream, decoded page by page by the virtual printer.
FuzzVerdict fuzz_printer_stream(const uint8_t* data, size_t size);
// The bytes as what a terminal sends, through the terminal key decoder:
// 0xFF k marks an ncurses key code (KEY_MIN + k), 0xFE t lets t milliseconds
// pass, 0xFD a b c is the code point a b c (21 bits); every other byte is
// that character.
FuzzVerdict fuzz_terminal_keys(const uint8_t* data, size_t size);

// A whole interactive session: the first byte picks the adapter (bit 0) and
// whether the next 18 bytes are the defaults file (bit 1); every further
// byte is one key of a small keyboard (menu letters, digits, the named
// keys), in a directory holding a few designs. The keyboard has no '.', '/',
// '\\' or ':', so no dialog can take the session out of its directory.
FuzzVerdict fuzz_session(const uint8_t* data, size_t size);

// The bytes as a C source and as a Python source through qxtool import
// (fuzz/import_entries.cpp): every design written parses, prettifies to
// itself and draws. The first byte's lowest bit keeps the comments.
FuzzVerdict fuzz_import_c(const uint8_t* data, size_t size);
FuzzVerdict fuzz_import_python(const uint8_t* data, size_t size);

constexpr FuzzEntry fuzz_entries[] = {
    {"parse", fuzz_parse_design},
    {"prettify", fuzz_prettify},
    {"chart", fuzz_chart},
    {"load", fuzz_load_design},
    {"console", fuzz_console},
    {"keyscript", fuzz_key_script},
    {"printer", fuzz_printer_stream},
    {"ttykeys", fuzz_terminal_keys},
    {"session", fuzz_session},
    {"import_c", fuzz_import_c},
    {"import_python", fuzz_import_python},
};

// Set by the fuzz targets, never by the replay. Under the fuzzer a run
// keeps to inputs that take milliseconds (a session's hard copy of the
// largest chart on the smallest paper would print for minutes).
extern bool fuzz_under_libfuzzer;

// The entry of that name, or null.
const FuzzEntry* find_fuzz_entry(const std::string& name);

// Once per process, before the first run: a private working directory for
// the files a run writes, the platform started without a keyboard, the
// printer sink opened on /dev/null, the fonts located. Safe to call again.
// The working directory is removed at the exit of the process.
void fuzz_start();
// Ends what fuzz_start began and removes the working directory; the next
// fuzz_start begins afresh.
void fuzz_stop();

// Libraries loaded on first use. The program reaches cairo (the PDF
// printer), SDL (the window) and the C library's mathematics (reduced
// charts) through the functions of this folder instead of linking them: a
// batch run that prints into a file or into PNG pages never calls them, and
// loading them at start with all they pull in (display, sound and font
// libraries, some seventy files) took two thirds of a one-page batch print.
// qxtool, which draws its exports with cairo, links cairo and takes SDL
// from here.
//
// A program linked wholly static can load nothing: it links the loader of
// unavailable.cpp instead, and hands the runs that may call these to the
// loading program before it starts them
// (hand_over_runs_that_need_the_shared_c_library).
//
// Each function here has the library's own prototype, which the compiler
// checks against the library's header, and calls the library's function,
// looked up the first time it is called. A function the program starts to
// use must be added to its library's list, or tessary does not link.
#pragma once

// The function of that name in the library of that file name, loaded at the
// first call; a library or function that cannot be found ends the program
// with a message saying which.
void* ondemand_function(const char* library, const char* name);
// The same for the functions the C library declares as never throwing: a
// library or function that cannot be found ends the program on the spot,
// the terminal and the files put right first, with the same message.
void* ondemand_function_nothrow(const char* library, const char* name) noexcept;

// Defines the library function NAME as a call of the library's own, found
// on the first call. The name is put in parentheses so that a header's
// macro of the same name cannot rewrite the definition.
#define TX_ONDEMAND(library, result, name, params, args)                                      \
    extern "C" result(name) params {                                                          \
        using Real = result(*) params;                                                        \
        static const Real real = reinterpret_cast<Real>(ondemand_function(library, #name));    \
        return real args;                                                                     \
    }

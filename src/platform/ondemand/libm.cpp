// The C library's mathematics, loaded on first use: the program calls it
// to work out a reduced chart's ratios and a picture's dots per metre, and
// its C++ runtime to read and write floating-point numbers, none of which a
// batch print of a chart at full size into a file does; mapping and binding
// the library at every start cost a twentieth of such a print. These are
// the library's functions that the program and its runtime take from it.
//
// The C library declares them as never throwing, so they find their
// functions through ondemand_function_nothrow.
#include <fenv.h>
#include <gnu/lib-names.h>
#include <math.h>
#include "platform/ondemand/ondemand.h"

#define LIBM_CALL(result, name, params, args)                                                         \
    extern "C" result(name) params noexcept {                                                        \
        using Real = result(*) params;                                                               \
        static const Real real = reinterpret_cast<Real>(ondemand_function_nothrow(LIBM_SO, #name));   \
        return real args;                                                                            \
    }

LIBM_CALL(double, ceil, (double x), (x))
LIBM_CALL(double, floor, (double x), (x))
LIBM_CALL(double, frexp, (double x, int* exponent), (x, exponent))
LIBM_CALL(double, log, (double x), (x))
LIBM_CALL(long, lround, (double x), (x))
LIBM_CALL(double, modf, (double x, double* whole), (x, whole))
LIBM_CALL(double, pow, (double x, double y), (x, y))
LIBM_CALL(int, fegetround, (void), ())
LIBM_CALL(int, fesetround, (int mode), (mode))

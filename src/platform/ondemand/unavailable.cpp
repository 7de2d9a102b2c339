// The loader of a program linked wholly static, which can load no shared
// library. Such a program hands every run that may call cairo or SDL
// to the loading program before it starts, so these are never reached; if
// they are, the run ends with a message instead of a crash.
#include <cstdlib>
#include <string>
#include "platform/host/report.h"
#include "platform/ondemand/ondemand.h"
#include "platform/pc/program.h"

namespace {
std::string trouble(const char* library, const char* name) {
    return std::string("tessary: ") + name + " of " + library +
           " cannot be loaded by this program, which carries no shared libraries";
}
}  // namespace

void* ondemand_function(const char* library, const char* name) {
    report_to_user(trouble(library, name));
    end_program(1);
}

void* ondemand_function_nothrow(const char* library, const char* name) noexcept {
    report_to_user(trouble(library, name));
    platform_shutdown();
    std::exit(1);
}

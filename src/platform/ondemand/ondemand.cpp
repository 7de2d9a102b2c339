// Loading the libraries of this folder when a function of theirs is first
// called.
#include "platform/host/report.h"
#include "platform/ondemand/ondemand.h"
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "platform/pc/program.h"

namespace {

// The libraries loaded so far; they stay loaded until the process ends.
struct LoadedLibrary {
    const char* name = nullptr;
    void* handle = nullptr;
};
constexpr int most_libraries = 8;

struct OnDemandState {
    LoadedLibrary loaded[most_libraries] = {};
    int count = 0;
};
OnDemandState on_demand;

// What the user is told when a library or function cannot be had.
std::string trouble(const std::string& what) {
    const char* why = ::dlerror();
    return "tessary: " + what + (why ? std::string(": ") + why : std::string());
}

void* library_handle(const char* library, std::string& failure) {
    for (int i = 0; i < on_demand.count; ++i)
        if (std::strcmp(on_demand.loaded[i].name, library) == 0) return on_demand.loaded[i].handle;
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        failure = trouble("cannot load " + std::string(library));
        return nullptr;
    }
    if (on_demand.count < most_libraries) on_demand.loaded[on_demand.count++] = {library, handle};
    return handle;
}

// The function, or null with what went wrong in failure.
void* find_function(const char* library, const char* name, std::string& failure) {
    void* handle = library_handle(library, failure);
    if (!handle) return nullptr;
    ::dlerror();
    void* function = ::dlsym(handle, name);
    if (!function) failure = trouble("cannot find " + std::string(name) + " in " + library);
    return function;
}

}  // namespace

void* ondemand_function(const char* library, const char* name) {
    std::string failure;
    void* function = find_function(library, name, failure);
    if (!function) {
        report_to_user(failure);
        end_program(1);
    }
    return function;
}

void* ondemand_function_nothrow(const char* library, const char* name) noexcept {
    std::string failure;
    void* function = find_function(library, name, failure);
    if (!function) {
        // The end cannot unwind to main from here: what main would do at
        // the end is done in place, and the exit writes the report.
        report_to_user(failure);
        platform_shutdown();
        std::exit(1);
    }
    return function;
}

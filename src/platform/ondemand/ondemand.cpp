// Loading the libraries of this folder when a function of theirs is first
// called.
#include "platform/ondemand/ondemand.h"
#include <dlfcn.h>
#include <cstring>
#include <string>
#include "platform/program.h"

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

[[noreturn]] void cannot(const std::string& what) {
    const char* why = ::dlerror();
    report_to_user("tessary: " + what + (why ? std::string(": ") + why : std::string()));
    end_program(1);
}

void* library_handle(const char* library) {
    for (int i = 0; i < on_demand.count; ++i)
        if (std::strcmp(on_demand.loaded[i].name, library) == 0) return on_demand.loaded[i].handle;
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) cannot("cannot load " + std::string(library));
    if (on_demand.count < most_libraries) on_demand.loaded[on_demand.count++] = {library, handle};
    return handle;
}

}  // namespace

void* ondemand_function(const char* library, const char* name) {
    void* handle = library_handle(library);
    ::dlerror();
    void* function = ::dlsym(handle, name);
    if (!function) cannot("cannot find " + std::string(name) + " in " + library);
    return function;
}

// Loading a module: one dlopen, one dlsym.
#include "platform/host/modules.h"
#include <dlfcn.h>
#include "platform/host/ownfiles.h"

void* module_entry(const std::string& module_file, const char* entry, std::string& why) {
    const std::string path = module_dir() + "/" + module_file;
    // Every symbol is bound now, so that a module built against another
    // program fails here, with the loader's reason, and not in the middle
    // of a run. It is never closed: its code runs until the end.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::string reason = ::dlerror();
        // The loader names the file itself: once is enough.
        if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
        why = "cannot load the module " + path + ": " + reason;
        return nullptr;
    }
    void* found = ::dlsym(handle, entry);
    if (!found) {
        why = "the module " + path + " is broken: it has no " + entry;
        return nullptr;
    }
    return found;
}

// Tessary: draws structure charts from program designs.
#include <exception>
#include <new>
#include <string>
#include "platform/program.h"
#include "shell/mainloop.h"

namespace {
constexpr int fatal_status = 1;
}

int main(int argc, char** argv) {
    int status = 0;
    try {
        status = tessary_main(argc, argv);
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const std::bad_alloc&) {
        // Memory ran out somewhere no report was planned; end cleanly all the same.
        report_to_user("tessary: out of memory");
        status = fatal_status;
    } catch (const std::exception& e) {
        report_to_user(std::string("tessary: ") + e.what());
        status = fatal_status;
    }
    platform_shutdown();
    return status;
}

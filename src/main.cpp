// Tessary: draws structure charts from program designs.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include "platform/host/report.h"
#include "platform/backend/choose.h"
#include "platform/pc/program.h"
#include "shell/command_line.h"
#include "shell/mainloop.h"
#include "version.h"

namespace {
constexpr int fatal_status = 1;
}

int main(int argc, char** argv) {
    // Help, version and wrong use are answered before anything is started.
    const int answered = answer_without_starting(read_start_request({argv, argv + argc}));
    if (answered >= 0) return answered;
#if TESSARY_QUICK_START
    if (!hand_over_runs_that_need_the_shared_c_library(argv)) return fatal_status;
#endif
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

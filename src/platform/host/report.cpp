// Messages kept for the end of the process. A fatal end may come while a
// backend owns the terminal; anything written to it then would vanish when
// the terminal is restored, so the texts wait for the process's exit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/host/report.h"
#include "platform/host/termtext.h"

namespace {

std::vector<std::string>& pending_reports() {
    static std::vector<std::string> texts;
    return texts;
}

void (*sayer)(const std::string&) = nullptr;

void write_pending_reports() {
    for (const std::string& text : pending_reports()) {
        std::fputs(terminal_safe(text).c_str(), stdout);
        if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

}  // namespace

void report_through(void (*say)(const std::string& text)) { sayer = say; }

void report_to_user(const std::string& text) {
    if (sayer) {
        sayer(text);
        return;
    }
    // The list is made before the exit handler is registered, so that it is
    // still alive when the handler runs.
    std::vector<std::string>& texts = pending_reports();
    static const bool registered = std::atexit(write_pending_reports) == 0;
    (void)registered;
    texts.push_back(text);
}

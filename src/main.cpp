// Tessary: draws Nassi-Shneiderman structure charts from program designs.
#include "platform/program.h"
#include "shell/menu.h"

int main(int argc, char** argv) {
    int status = 0;
    try {
        status = tessary_main(argc, argv);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    platform_shutdown();
    return status;
}

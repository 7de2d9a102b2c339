#include "support/support.h"
#include <cstdlib>
#include <string>

std::string make_temp_dir() {
    std::string pattern = "/tmp/tessary-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

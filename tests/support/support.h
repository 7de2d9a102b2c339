// Helpers shared by the tests.
#pragma once
#include <string>

// A fresh empty directory under the system's temporary folder.
std::string make_temp_dir();

// Placeholder until the virtual printer is built.
#include "platform/epson.h"
int epson_write_pages(const std::vector<uint8_t>&, const std::string&) { return 0; }

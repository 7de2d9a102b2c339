// Output files written whole: the careful writer, with a stream on top.
#include "platform/host/wholefile.h"
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

ssize_t write_from_stream(void* file, const char* data, size_t n) {
    return careful_write(*static_cast<WholeFile*>(file), data, n) ? ssize_t(n) : -1;
}

// Closing the stream ends only the stream: the WholeFile stays open for its commit or abandon.
int leave_open(void*) { return 0; }

}  // namespace

bool whole_file_open(WholeFile& f, const std::string& path, const WholeFileWay& way) {
    return careful_open(f, path, way);
}

bool whole_file_write(WholeFile& f, const void* data, size_t n) { return careful_write(f, data, n); }

// The stream buffers and holds only the address of f, so close it before whole_file_commit, or its
// last bytes miss the file, and keep f alive until then.
FilePtr whole_file_stream(WholeFile& f) {
    cookie_io_functions_t io = {};
    io.write = write_from_stream;
    io.close = leave_open;
    return FilePtr(::fopencookie(&f, "wb", io));
}

bool whole_file_commit(WholeFile& f) { return careful_commit(f); }

void whole_file_abandon(WholeFile& f) { careful_abandon(f); }

std::string whole_file_failure(const WholeFile& f) {
    if (f.error == EFBIG) return "too large for the file size limit";
    // With no error recorded the text is EIO's, not strerror's wording for success.
    return std::strerror(f.error ? f.error : EIO);
}

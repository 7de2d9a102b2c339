// The floor of each whole-process measurement: what the work must cost at
// the least, done by a small static program in the plainest way.
//
//     bench_floor
//         starts, writes "hello" and ends: process start alone.
//     bench_floor WIDTH HEIGHT
//         also clears a one-bit bitmap of WIDTH x HEIGHT dots once.
//     bench_floor WIDTH HEIGHT pictures FILE PREFIX
//         also writes the pictures FILE holds as one-bit PNG files at zlib
//         level 1 without row filters, PREFIX-1.png, PREFIX-2.png and so on.
//     bench_floor WIDTH HEIGHT stream FILE
//         also writes the bytes of FILE to standard output.
//
// A pictures file holds pictures one after the other, each its width and
// height as two 32-bit numbers of this machine's order, then its rows of
// (width + 7) / 8 bytes, bit 7 leftmost, 1 ink: the pictures a measured run
// wrote, read back by the benchmark beforehand. Reading FILE is no part of
// the floor: the time it took goes to standard error as "load SECONDS", for
// the benchmark to take off the wall time of the run.
#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include "platform/host/handles.h"

namespace {

double now() {
    timespec t = {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A file mapped whole with its pages read in, so that writing from it later
// costs no reads.
struct MappedFile {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (bytes) ::munmap(const_cast<uint8_t*>(bytes), size);
    }
};

bool map_file(const char* path, MappedFile& file) {
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st = {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_size > 0;
    if (ok) {
        void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ok = p != MAP_FAILED;
        if (ok) {
            file.bytes = static_cast<const uint8_t*>(p);
            file.size = size_t(st.st_size);
        }
    }
    ::close(fd);
    return ok;
}

// The one clear of the chart's bitmap, kept from being optimised away.
void clear_bitmap(long width, long height) {
    size_t bytes = size_t((width + 7) / 8) * size_t(height);
    std::unique_ptr<uint8_t[]> bits(new uint8_t[bytes]);
    std::memset(bits.get(), 0, bytes);
    asm volatile("" : : "r"(bits.get()) : "memory");
}

// libpng leaves by a long jump on failure: nothing here has a destructor.
bool write_picture(std::FILE* out, uint32_t width, uint32_t height, const uint8_t* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_set_invert_mono(png);
    const size_t row_bytes = (size_t(width) + 7) / 8;
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rows + size_t(y) * row_bytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_pictures(const MappedFile& file, const std::string& prefix) {
    size_t at = 0;
    for (int n = 1; at + 8 <= file.size; ++n) {
        uint32_t size[2];
        std::memcpy(size, file.bytes + at, sizeof size);
        at += sizeof size;
        size_t bytes = (size_t(size[0]) + 7) / 8 * size_t(size[1]);
        if (size[0] == 0 || size[1] == 0 || bytes > file.size - at) return false;
        std::string name = prefix + "-" + std::to_string(n) + ".png";
        FilePtr out(std::fopen(name.c_str(), "wb"));
        if (!out) return false;
        bool written = write_picture(out.get(), size[0], size[1], file.bytes + at);
        if (!close_file(out) || !written) return false;
        at += bytes;
    }
    return at == file.size;
}

int usage() {
    std::fputs("usage: bench_floor [WIDTH HEIGHT [pictures FILE PREFIX | stream FILE]]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        static const char hello[] = "hello\n";
        return ::write(1, hello, sizeof hello - 1) == sizeof hello - 1 ? 0 : 1;
    }
    if (argc < 3) return usage();
    long width = std::atol(argv[1]), height = std::atol(argv[2]);
    if (width <= 0 || height <= 0) return usage();
    const std::string what = argc > 3 ? argv[3] : "";
    if (!(argc == 3 || (argc == 6 && what == "pictures") || (argc == 5 && what == "stream"))) return usage();

    MappedFile input;
    if (argc > 3) {
        double start = now();
        if (!map_file(argv[4], input)) {
            std::fprintf(stderr, "bench_floor: cannot read %s\n", argv[4]);
            return 1;
        }
        std::fprintf(stderr, "load %.9f\n", now() - start);
    }
    clear_bitmap(width, height);
    if (what == "pictures") return write_pictures(input, argv[5]) ? 0 : 1;
    if (what == "stream") return ::write(1, input.bytes, input.size) == ssize_t(input.size) ? 0 : 1;
    return 0;
}

/* The floor of each whole-process measurement: what the work must cost at
 * the least, done in the plainest way by a C program linked as Debian links
 * programs (the C library, libpng and zlib shared), as tessary and qxtool
 * are.
 *
 *     bench_floor
 *         starts, writes "hello" and ends: process start alone.
 *     bench_floor WIDTH HEIGHT
 *         also clears a one-bit bitmap of WIDTH x HEIGHT dots once.
 *     bench_floor WIDTH HEIGHT pictures FILE PREFIX
 *         also writes the pictures FILE holds as one-bit PNG files at zlib
 *         level 1 without row filters, PREFIX-1.png, PREFIX-2.png and so on.
 *     bench_floor WIDTH HEIGHT stream FILE
 *         also writes the bytes of FILE to standard output.
 *
 * A pictures file holds pictures one after the other, each its width and
 * height as two 32-bit numbers of this machine's order, then its rows of
 * (width + 7) / 8 bytes, bit 7 leftmost, 1 ink: the pictures a measured run
 * wrote, read back by the benchmark beforehand. Reading FILE is no part of
 * the floor: the time it took goes to standard error as "load SECONDS", for
 * the benchmark to take off the wall time of the run. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <png.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* A file mapped whole with its pages read in, so that writing from it later
 * costs no reads. */
struct mapped_file {
    const uint8_t* bytes;
    size_t size;
};

static int map_file(const char* path, struct mapped_file* file) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return 0;
    struct stat st;
    int ok = fstat(fd, &st) == 0 && st.st_size > 0;
    if (ok) {
        void* p = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ok = p != MAP_FAILED;
        if (ok) {
            file->bytes = p;
            file->size = (size_t)st.st_size;
        }
    }
    close(fd);
    return ok;
}

/* The clear is called through this, so that the compiler cannot make the
 * allocation and its clear one call for memory handed out blank, which
 * would touch no page at all. */
static void* (*volatile clear_bytes)(void*, int, size_t) = memset;

/* The one clear of the chart's bitmap, kept from being optimised away. */
static int clear_bitmap(long width, long height) {
    size_t bytes = (size_t)((width + 7) / 8) * (size_t)height;
    uint8_t* bits = malloc(bytes);
    if (!bits) return 0;
    clear_bytes(bits, 0, bytes);
    __asm__ volatile("" : : "r"(bits) : "memory");
    free(bits);
    return 1;
}

/* libpng leaves by a long jump on failure. */
static int write_picture(FILE* out, uint32_t width, uint32_t height, const uint8_t* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_set_invert_mono(png);
    const size_t row_bytes = ((size_t)width + 7) / 8;
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rows + (size_t)y * row_bytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}

static int write_pictures(const struct mapped_file* file, const char* prefix) {
    size_t at = 0;
    for (int n = 1; at + 8 <= file->size; ++n) {
        uint32_t size[2];
        memcpy(size, file->bytes + at, sizeof size);
        at += sizeof size;
        size_t bytes = ((size_t)size[0] + 7) / 8 * (size_t)size[1];
        if (size[0] == 0 || size[1] == 0 || bytes > file->size - at) return 0;
        char name[4096];
        if (snprintf(name, sizeof name, "%s-%d.png", prefix, n) >= (int)sizeof name) return 0;
        FILE* out = fopen(name, "wb");
        if (!out) return 0;
        int written = write_picture(out, size[0], size[1], file->bytes + at);
        if (fclose(out) != 0 || !written) return 0;
        at += bytes;
    }
    return at == file->size;
}

static int write_all(int fd, const uint8_t* bytes, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, bytes, n);
        if (w <= 0) return 0;
        bytes += w;
        n -= (size_t)w;
    }
    return 1;
}

static int usage(void) {
    fputs("usage: bench_floor [WIDTH HEIGHT [pictures FILE PREFIX | stream FILE]]\n", stderr);
    return 2;
}

int main(int argc, char** argv) {
    if (argc == 1) {
        static const char hello[] = "hello\n";
        return write_all(1, (const uint8_t*)hello, sizeof hello - 1) ? 0 : 1;
    }
    if (argc < 3) return usage();
    long width = atol(argv[1]), height = atol(argv[2]);
    if (width <= 0 || height <= 0) return usage();
    const char* what = argc > 3 ? argv[3] : "";
    int pictures = argc == 6 && strcmp(what, "pictures") == 0;
    int stream = argc == 5 && strcmp(what, "stream") == 0;
    if (!(argc == 3 || pictures || stream)) return usage();

    struct mapped_file input = {NULL, 0};
    if (argc > 3) {
        double start = now();
        if (!map_file(argv[4], &input)) {
            fprintf(stderr, "bench_floor: cannot read %s\n", argv[4]);
            return 1;
        }
        fprintf(stderr, "load %.9f\n", now() - start);
    }
    if (!clear_bitmap(width, height)) return 1;
    if (pictures) return write_pictures(&input, argv[5]) ? 0 : 1;
    if (stream) return write_all(1, input.bytes, input.size) ? 0 : 1;
    return 0;
}

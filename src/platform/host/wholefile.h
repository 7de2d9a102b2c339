// Output files written whole, through the careful writer (carefulwrite.h):
// the bytes go to a new file beside the one named, which takes that name
// only once every byte was written (and, unless the way says otherwise, is
// on the disk); a failure, a refusal or a kill on the way leaves the old
// file (or no file) as it was, never an empty or a short one. Devices and
// pipes are written directly: they have no old content to keep and cannot
// be renamed over.
#pragma once
#include <cstddef>
#include <string>
#include "platform/host/carefulwrite.h"
#include "platform/host/handles.h"

// How a file is written whole: fixed_name for a name the program gives
// itself, synced unless the program can make the file again.
using WholeFileWay = CarefulWay;
using WholeFile = CarefulFile;

// Starts the file (see careful_open).
[[nodiscard]] bool whole_file_open(WholeFile& f, const std::string& path, const WholeFileWay& way = {});
// false once any write has failed; later writes are not tried.
[[nodiscard]] bool whole_file_write(WholeFile& f, const void* data, size_t n);
// A stream whose writes go to the file through whole_file_write, for
// writers that want a FILE; closing it leaves the file open for the commit.
// Empty when no stream can be had (out of memory).
[[nodiscard]] FilePtr whole_file_stream(WholeFile& f);
// Gives the file its name (see careful_commit); false (error set) when that
// fails or a write failed before.
[[nodiscard]] bool whole_file_commit(WholeFile& f);
// Drops what was written; the name keeps what it had.
void whole_file_abandon(WholeFile& f);
// The reason of the first failure in words ("No space left on device").
std::string whole_file_failure(const WholeFile& f);

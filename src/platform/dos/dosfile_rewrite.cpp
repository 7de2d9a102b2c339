// Rewriting a file the user named: the careful writer, with the copy of the
// old contents kept in the scratch directory while the file is rewritten
// in place.
#include "platform/dos/dosfile_rewrite.h"
#include "platform/dos/dosfile.h"
#include "platform/host/carefulwrite.h"

namespace {

// The copy of the old contents while a file is rewritten in place.
constexpr const char* backup_name = "\\qx.bak";

}  // namespace

std::string dos_text_image(const uint8_t* text, size_t n, bool crlf) {
    std::string out;
    out.reserve(crlf ? n + n / 16 : n);
    for (size_t i = 0; i < n; ++i) {
        if (crlf && text[i] == '\n') out += '\r';
        out += char(text[i]);
    }
    return out;
}

int dos_rewrite_file(const std::string& name, const std::string& bytes, const DosFileStamp* loaded) {
    std::string path = dos_path(name);
    if (path.empty()) return 0;
    FileIdentity expected = {};
    CarefulWay way;
    if (loaded) {
        expected = FileIdentity{loaded->device, loaded->inode, loaded->size, loaded->modified_ns};
        way.expected = &expected;
    }
    way.existing_only = true;
    // The copy of the old text lasts through the machine stopping, and a
    // shorter new text is padded with blank lines before the file is cut.
    way.lasting_copy = true;
    way.pad = '\n';
    way.backup = [] { return dos_path(backup_name); };
    return careful_save(path, bytes.data(), bytes.size(), way) ? 1 : 0;
}

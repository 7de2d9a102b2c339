// The parts of a Linux path name, as the careful writers and the screen
// logs take them apart.
#pragma once
#include <string>

// The directory a name lies in: "." for a bare name, "/" for one in the root.
std::string directory_of(const std::string& path);

// The last part of a name, after its last slash.
std::string base_of(const std::string& path);

// Whether a name ends in the tail given, letters as they are.
bool ends_with(const std::string& name, const char* tail);
// Whether a name ends in an extension (".pdf") in any case of its letters,
// after at least one character of its own: "x.PDF" names a PDF as much as
// "x.pdf" does.
bool has_extension(const std::string& name, const char* extension);

// The pattern of a hidden temporary file beside the file named, for
// mkostemp: "DIR/.NAME.XXXXXX". A file made so lies on the same disk, so it
// can take the name by a rename.
std::string temporary_name_beside(const std::string& path);

// A file named beside another: NAME in the directory of PATH, or NAME
// itself when PATH names no directory.
std::string beside(const std::string& path, const std::string& name);

// Whether two names lead to the same file (through links, or as two names
// of a hard-linked file); false when either leads to nothing.
bool same_file(const std::string& a, const std::string& b);

// What every qxtool subcommand shares on the command line: the one-line
// messages editors and make read, "-" for standard input and output, and
// the batch messages of the program's code said in that form.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int usage_status = 2;
constexpr const char* standard_stream_name = "-";

// "qxtool: MESSAGE" on standard error, one line whatever the message holds.
void say_error(const std::string& message);
// "FILE:LINE:COL: MESSAGE", the place of a design's syntax error.
void say_error_at(const std::string& file, int32_t line, int32_t column, const std::string& message);

// A design named on the command line. Standard input ("-") is read once
// into the scratch directory, so that the design can be loaded as often as
// a subcommand needs; path is what the program loads, shown what messages call it.
struct DesignName {
    std::string path = {};
    std::string shown = {};
};
// False after a message when standard input cannot be read.
bool take_design_name(const std::string& given, DesignName& out);

// An output named on the command line; "-" is standard output, made in the
// scratch directory first so that it goes out whole or not at all.
struct OutputName {
    std::string path = {};       // where the subcommand writes
    bool to_stdout = false;
};
OutputName take_output_name(const std::string& given, const std::string& extension);
// Sends a finished output made for standard output; false after a message.
bool deliver_output(const OutputName& out);

// The batch messages the program's code prints go to the tool instead of
// straight to standard error; each design's are said, once it is done, as
// lines of "qxtool: ...", and its syntax error as the FILE:LINE:COL line.
void collect_batch_messages();
void say_batch_messages(const DesignName& design);

// The syntax error of the design just loaded, as batch mode prints it (no
// form feed, a line end after every line), under the name the design is shown by.
std::string syntax_report_for(const DesignName& design);

// A run of -o DIR: each design made into DIR/NAME.EXT (NAME its file's name
// without the extension) by make(design, out), one after the other, a
// failing one said and the rest made. Standard input has no name to make a
// file name of: it is refused, its single form (FILE OUT, FILE OUT.png)
// named. The worst status of them all.
int make_each_into(const std::vector<std::string>& designs, const std::string& dir, const std::string& extension,
                   const std::string& subcommand, const std::string& single_form,
                   const std::function<int(const std::string& design, const std::string& out)>& make);

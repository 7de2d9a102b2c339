// Reading a printer stream back in the tests: the bands, feeds and texts it
// holds, and a one-line outline of it for comparing whole runs at a glance.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace print_stream {

struct Record {
    enum Kind { spacing_24, spacing_sixth, band_double, band_single, line_feed, form_feed, text, other };
    Kind kind = other;
    int columns = 0;                  // bands: n of the command
    std::vector<uint8_t> data = {};   // bands: the column bytes
    std::string bytes = {};           // text, and commands not known here
};

// Splits the stream into its commands; a bit image followed by its line feed
// is one band record.
inline std::vector<Record> parse(const std::string& s) {
    std::vector<Record> out;
    size_t i = 0;
    auto text_record = [&out]() -> Record& {
        if (out.empty() || out.back().kind != Record::text) out.push_back(Record{Record::text});
        return out.back();
    };
    while (i < s.size()) {
        uint8_t b = uint8_t(s[i]);
        if (b == 0x1B && i + 2 < s.size() && s[i + 1] == '3' && uint8_t(s[i + 2]) == 24) {
            out.push_back(Record{Record::spacing_24});
            i += 3;
        } else if (b == 0x1B && i + 1 < s.size() && s[i + 1] == '2') {
            out.push_back(Record{Record::spacing_sixth});
            i += 2;
        } else if (b == 0x1B && i + 3 < s.size() && (s[i + 1] == 'L' || s[i + 1] == 'K')) {
            Record r{s[i + 1] == 'L' ? Record::band_double : Record::band_single};
            r.columns = uint8_t(s[i + 2]) | uint8_t(s[i + 3]) << 8;
            i += 4;
            for (int c = 0; c < r.columns && i < s.size(); ++c) r.data.push_back(uint8_t(s[i++]));
            if (i < s.size() && s[i] == '\n') ++i;
            else r.kind = Record::other;
            out.push_back(r);
        } else if (b == 0x0A && (out.empty() || out.back().kind != Record::text)) {
            out.push_back(Record{Record::line_feed});
            ++i;
        } else if (b == 0x0C) {
            out.push_back(Record{Record::form_feed});
            ++i;
        } else {
            text_record().bytes += char(b);
            ++i;
        }
    }
    return out;
}

inline std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c >= 32 && c < 127) out += char(c);
        else out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
    return out;
}

// A prefix and the rest, built by appending (the optimiser of the compiler
// we use warns falsely about a string literal added to a temporary).
inline std::string prefixed(const char* prefix, const std::string& rest) {
    std::string s = prefix;
    s += rest;
    return s;
}

inline std::string token(const Record& r) {
    switch (r.kind) {
    case Record::spacing_24: return "ESC3";
    case Record::spacing_sixth: return "ESC2";
    case Record::band_double: return prefixed("L", std::to_string(r.columns));
    case Record::band_single: return prefixed("K", std::to_string(r.columns));
    case Record::line_feed: return "LF";
    case Record::form_feed: return "FF";
    case Record::text: return prefixed("'", escaped(r.bytes)) + "'";
    case Record::other: break;
    }
    return prefixed("?", escaped(r.bytes));
}

// "ESC3 L1016x99 FF ESC2": the records in order, runs of the same one counted.
inline std::string outline(const std::vector<Record>& records) {
    std::string out;
    for (size_t i = 0; i < records.size();) {
        std::string t = token(records[i]);
        size_t run = 1;
        while (i + run < records.size() && token(records[i + run]) == t) ++run;
        if (!out.empty()) out += ' ';
        out += t;
        if (run > 1) out += "x" + std::to_string(run);
        i += run;
    }
    return out;
}

inline std::string outline(const std::string& stream) { return outline(parse(stream)); }

// The band records only, in order.
inline std::vector<Record> bands(const std::vector<Record>& records) {
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.kind == Record::band_double || r.kind == Record::band_single) out.push_back(r);
    return out;
}

}  // namespace print_stream

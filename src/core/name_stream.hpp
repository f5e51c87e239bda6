#pragma once
// Name lists read a piece at a time, so that a list of any length - a drop list
// of millions of lines, a registry's zone file of tens of gigabytes, gzipped or
// not - costs the memory of one piece. The stream hands out the list's entries
// in order, as raw text with their line; checking each entry as a domain name
// (name_input::entry_name) and dropping repeats is the caller's work, so that it
// can run on several threads.
//
//   auto stream = name_input::NameStream::open(path, {.zone_files = true});
//   name_input::EntryBatch batch;
//   while (stream.next(batch)) {
//       for (std::size_t i = 0; i < batch.size(); ++i) use(batch.text(i), batch.entry(i).line);
//   }

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/name_input.hpp"

namespace domain_quorvel::name_input {

// What the stream found the list to be, from its content.
enum class StreamFormat {
    List,  // a name list read as `ListFile` says (plain lines or CSV records)
    Zone,  // a DNS zone master file (RFC 1035)
};

// Entries of a list, in list order, their text kept one after the other.
class EntryBatch {
public:
    struct Entry {
        std::uint64_t line = 0;     // 1-based line where the entry begins
        std::uint32_t offset = 0;   // of its text in the batch
        std::uint32_t size = 0;
        bool too_long = false;      // a CSV cell over CSV_FIELD_SIZE_LIMIT characters, cut short
    };

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& entry(std::size_t i) const { return entries_[i]; }
    // The entry trimmed, as the list holds it: a line or CSV cell, or for a zone
    // the registrable name of a record's owner without its final dot
    // ("EXAMPLE.COM"); cut to its first 256 bytes when too_long.
    std::string_view text(std::size_t i) const {
        return std::string_view(text_).substr(entries_[i].offset, entries_[i].size);
    }

    void clear() {
        text_.clear();
        entries_.clear();
    }
    void add(std::string_view text, std::uint64_t line, bool too_long = false);

private:
    std::string text_;
    std::vector<Entry> entries_;
};

struct StreamOptions {
    // How a list that is not a zone file is read: ListFile::Csv takes exactly the
    // names read_list(…, ListFile::Csv) takes, ListFile::Lines those of Lines.
    ListFile kind = ListFile::Csv;
    // Recognise DNS zone master files from their content and read them as such.
    bool zone_files = false;
};

// One list being read. gzip-compressed input (recognised from its first bytes,
// whatever the file's name) is inflated as it is read. Move-only.
class NameStream {
public:
    // The list in `file`. Throws ListError with read_list's sentences ("Cannot
    // read '{file}': it is a directory", the system's reason).
    static NameStream open(const std::filesystem::path& file, StreamOptions options = {});
    // The list read from an open descriptor (standard input: 0), which the
    // stream does not close; `origin` names it in a ListError ("-").
    static NameStream from_descriptor(int fd, std::string origin, StreamOptions options = {});
    // The list held in `text`, which must outlive the stream.
    static NameStream from_text(std::string_view text, std::string origin,
                                StreamOptions options = {});

    NameStream(NameStream&&) noexcept;
    NameStream& operator=(NameStream&&) noexcept;
    ~NameStream();

    // Clears `batch` and fills it with the next entries, about `max_entries` of
    // them (more for one CSV record that holds more names). False, with the batch
    // empty, at the end of the list. Throws ListError when the input turns out
    // not to be UTF-8 text ("Cannot read '{file}': it is not UTF-8 text"), its
    // compressed data is damaged or cut short, or it cannot be read.
    bool next(EntryBatch& batch, std::size_t max_entries = 4096);

    // Known once next() has been called.
    StreamFormat format() const;
    bool compressed() const;

    // Progress: bytes taken from the file or descriptor (compressed bytes for a
    // gzipped list), and the file's size when it is a regular file.
    std::uint64_t bytes_read() const;
    std::optional<std::uint64_t> size() const;
    // Lines of the list (after inflating) read so far.
    std::uint64_t lines_read() const;
    // Zone files: records whose owner is the zone's apex or lies outside the
    // zone, and so names no registrable name; they give no entry.
    std::uint64_t records_skipped() const;

private:
    struct State;
    explicit NameStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// One entry of a list checked as a domain name: its name (normalised with
// parse_domain, ".com" added to a bare label), or its refusal with the line -
// the very names and refusals read_list gives for the same entry.
struct EntryName {
    std::string name;                    // empty when refused
    std::optional<RefusedLine> refused;  // set when refused
};
EntryName entry_name(std::string_view text, std::uint64_t line, bool too_long = false);

}  // namespace domain_quorvel::name_input

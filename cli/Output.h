#pragma once

#include "Options.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillbrook::bulk {

// The reader of the output went away (`| head`): the run ends quietly.
class OutputClosed : public std::exception {
public:
    const char* what() const noexcept override { return "the output was closed"; }
};

// Writing failed otherwise (a full disk, say). what() is the system's reason.
class OutputFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the blocks of the output go.
class Sink {
public:
    virtual ~Sink() = default;
    // Throws OutputClosed or OutputFailed.
    virtual void Put(std::string_view block) = 0;
};

// The bytes as they are, through the C runtime: files, pipes, and terminals
// other than the Windows console.
class StreamSink final : public Sink {
public:
    explicit StreamSink(std::FILE* stream) : stream_(stream) {}
    void Put(std::string_view block) override;

private:
    std::FILE* stream_;
};

// The sink for a stream: on Windows, when the stream is a console
// (GetConsoleMode succeeds on its handle), one that writes characters with
// WriteConsoleW, as the console shows bytes one by one in its code page and
// breaks every letter beyond ASCII; otherwise a StreamSink.
std::unique_ptr<Sink> SinkFor(std::FILE* stream);

// One line and its line feed on `stream` through its sink; a message that
// cannot be written is lost.
void PutLine(std::FILE* stream, std::string_view line);

// Standard output, written in blocks as the names are made. A block holds
// whole writes, so a console sink never gets a character cut in two.
class Output {
public:
    explicit Output(std::FILE* stream) : owned_(SinkFor(stream)), sink_(*owned_) {}
    explicit Output(Sink& sink) : sink_(sink) {}

    void Write(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kBlock) {
            const auto start = std::chrono::steady_clock::now();
            Flush();
            waited_ += std::chrono::steady_clock::now() - start;
        }
    }
    // How long the blocks written so far took to hand over: the time spent
    // waiting for the reader, which the run's time bound leaves out.
    std::chrono::steady_clock::duration Waited() const noexcept { return waited_; }
    // Hands everything written so far to the system. Throws OutputClosed or
    // OutputFailed.
    void Flush();

    static constexpr size_t kBlock = 64 * 1024;

private:
    std::unique_ptr<Sink> owned_;
    Sink& sink_;
    std::string buffer_;
    std::chrono::steady_clock::duration waited_{};
};

// One name with the row it came from, every text well-formed UTF-8.
struct Record {
    std::string_view givenName;
    std::string_view middleInitial;
    std::string_view surname;
    std::string_view gender;
    std::string_view category;
    std::string_view name;
};

// Writes records in one of the formats: text is the name alone, one a line;
// csv is RFC 4180 (a header row, fields quoted where they must be, quotes
// doubled, CRLF); tsv is the same with tabs and LF; json is one array of
// objects, jsonl one object a line. `bom` starts the output with U+FEFF
// (the options allow it for text, csv and tsv only). `forTerminal` keeps
// control characters from reaching a terminal (JSON escapes them anyway).
class RecordWriter {
public:
    RecordWriter(Output& output, Format format, bool forTerminal, bool bom)
        : output_(output), format_(format), forTerminal_(forTerminal), bom_(bom) {}

    void Begin();
    void Write(const Record& record);
    void End();

private:
    void AppendField(std::string_view value, char separator);

    Output& output_;
    Format format_;
    bool forTerminal_;
    bool bom_;
    bool first_ = true;
    std::string line_;
};

} // namespace quillbrook::bulk

#include "Output.h"

#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX // MinGW's libstdc++ defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#endif

namespace quillbrook::bulk {
namespace {

// JSON with every control character escaped, C1 and DEL too, so that no
// terminal ever takes a name for a command; other letters stay UTF-8.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    auto escape = [&](unsigned char code) {
        out += "\\u00";
        out += kHex[code >> 4];
        out += kHex[code & 0xF];
    };
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            // The common case: a run of plain characters, copied at once.
            size_t end = i + 1;
            while (end < text.size()) {
                const auto next = static_cast<unsigned char>(text[end]);
                if (next < 0x20 || next >= 0x7F || next == '"' || next == '\\') {
                    break;
                }
                ++end;
            }
            out.append(text.substr(i, end - i));
            i = end - 1;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            escape(static_cast<unsigned char>(text[++i])); // U+0080 to U+009F
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

void StreamSink::Put(std::string_view block) {
    errno = 0;
    const size_t written = std::fwrite(block.data(), 1, block.size(), stream_);
    if (written != block.size() || std::fflush(stream_) != 0) {
        // Windows reports a pipe whose reader has gone as EINVAL.
        if (errno == EPIPE
#ifdef _WIN32
            || errno == EINVAL
#endif
        ) {
            throw OutputClosed();
        }
        throw OutputFailed(std::strerror(errno));
    }
}

#ifdef _WIN32
namespace {

// A console: characters in UTF-16, never bytes.
class ConsoleSink final : public Sink {
public:
    explicit ConsoleSink(HANDLE console) : console_(console) {}

    void Put(std::string_view block) override {
        if (block.empty()) {
            return;
        }
        const int size = static_cast<int>(block.size());
        const int units = MultiByteToWideChar(CP_UTF8, 0, block.data(), size, nullptr, 0);
        std::wstring wide(static_cast<size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, block.data(), size, wide.data(), units);
        // A console takes a few thousand characters a call at most on some
        // Windows releases; a pair of surrogates stays in one call.
        constexpr size_t kChunk = 8192;
        for (size_t at = 0; at < wide.size();) {
            size_t count = std::min(kChunk, wide.size() - at);
            if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) {
                --count;
            }
            DWORD written = 0;
            if (!WriteConsoleW(console_, wide.data() + at, static_cast<DWORD>(count), &written,
                               nullptr) ||
                written == 0) {
                throw OutputFailed(
                    std::system_category().message(static_cast<int>(GetLastError())));
            }
            at += written;
        }
    }

private:
    HANDLE console_;
};

} // namespace
#endif

std::unique_ptr<Sink> SinkFor(std::FILE* stream) {
#ifdef _WIN32
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream); // anything the C runtime holds goes first
        return std::make_unique<ConsoleSink>(handle);
    }
#endif
    return std::make_unique<StreamSink>(stream);
}

void PutLine(std::FILE* stream, std::string_view line) {
    try {
        SinkFor(stream)->Put(std::string(line) + "\n");
    } catch (const std::exception&) {
        // Nowhere left to say it.
    }
}

void Output::Flush() {
    if (!buffer_.empty()) {
        // Cleared whatever happens, so a failed block is not tried again; its
        // room is kept for the next.
        try {
            sink_.Put(buffer_);
        } catch (...) {
            buffer_.clear();
            throw;
        }
        buffer_.clear();
    }
}

void RecordWriter::AppendField(std::string_view value, char separator) {
    std::string cleaned;
    if (forTerminal_) {
        cleaned = WithoutControls(value);
        value = cleaned;
    }
    const char special[] = {'"', '\r', '\n', separator};
    if (value.find_first_of(std::string_view(special, std::size(special))) ==
        std::string_view::npos) {
        line_ += value;
        return;
    }
    line_ += '"';
    for (char c : value) {
        if (c == '"') {
            line_ += '"';
        }
        line_ += c;
    }
    line_ += '"';
}

void RecordWriter::Begin() {
    if (bom_) {
        output_.Write("\xEF\xBB\xBF"); // U+FEFF
    }
    switch (format_) {
    case Format::Csv:
        output_.Write("given_name,middle_initial,surname,gender,category,name\r\n");
        break;
    case Format::Tsv:
        output_.Write("given_name\tmiddle_initial\tsurname\tgender\tcategory\tname\n");
        break;
    case Format::Json:
        output_.Write("[");
        break;
    case Format::Text:
    case Format::JsonLines:
        break;
    }
}

void RecordWriter::Write(const Record& record) {
    line_.clear();
    const std::string_view values[] = {record.givenName, record.middleInitial, record.surname,
                                       record.gender,    record.category,      record.name};
    static constexpr std::string_view kKeys[] = {"given_name", "middle_initial", "surname",
                                                 "gender",     "category",       "name"};
    switch (format_) {
    case Format::Text:
        line_ = forTerminal_ ? WithoutControls(record.name) : std::string(record.name);
        line_ += '\n';
        break;
    case Format::Csv:
    case Format::Tsv: {
        const char separator = format_ == Format::Csv ? ',' : '\t';
        for (size_t i = 0; i < std::size(values); ++i) {
            if (i > 0) {
                line_ += separator;
            }
            AppendField(values[i], separator);
        }
        line_ += format_ == Format::Csv ? "\r\n" : "\n";
        break;
    }
    case Format::Json:
    case Format::JsonLines:
        if (format_ == Format::Json) {
            line_ += first_ ? "\n  " : ",\n  ";
        }
        line_ += '{';
        for (size_t i = 0; i < std::size(values); ++i) {
            if (i > 0) {
                line_ += ", ";
            }
            AppendJsonString(line_, kKeys[i]);
            line_ += ": ";
            AppendJsonString(line_, values[i]);
        }
        line_ += '}';
        if (format_ == Format::JsonLines) {
            line_ += '\n';
        }
        break;
    }
    first_ = false;
    output_.Write(line_);
}

void RecordWriter::End() {
    if (format_ == Format::Json) {
        output_.Write("\n]\n");
    }
    output_.Flush();
}

} // namespace quillbrook::bulk

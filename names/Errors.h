#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillbrook {

// A failure the database engine reported. what() is exactly the engine's own
// message; the engine's extended result code travels alongside.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, int extendedCode);

    int extendedCode() const noexcept { return extendedCode_; }
    int primaryCode() const noexcept { return extendedCode_ & 0xff; }

private:
    int extendedCode_;
};

// The engine's shared library could not be loaded: "<library file> not found".
class LibraryNotFound : public std::runtime_error {
public:
    explicit LibraryNotFound(std::string_view libraryFile);
};

// A column asked for by name that the result does not have.
class FieldNotFound : public std::runtime_error {
public:
    explicit FieldNotFound(std::string_view fieldName);
};

} // namespace quillbrook

#include "Errors.h"

namespace quillbrook {

DatabaseError::DatabaseError(const std::string& message, int extendedCode)
    : std::runtime_error(message), extendedCode_(extendedCode) {}

LibraryNotFound::LibraryNotFound(std::string_view libraryFile)
    : std::runtime_error(std::string(libraryFile) + " not found") {}

FieldNotFound::FieldNotFound(std::string_view fieldName)
    : std::runtime_error("Field '" + std::string(fieldName) + "' not found") {}

} // namespace quillbrook

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillbrook {

// The place of the column called `name` among a result's column names,
// ignoring letter case; the first of several equally named columns wins.
// Throws FieldNotFound.
std::size_t FindColumn(const std::vector<std::string>& names, std::string_view name);

class Field {
public:
    Field(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}

    const std::string& Name() const noexcept { return name_; }
    // The column's value in the current row as UTF-8 text; "" for NULL and
    // for every column when there is no row.
    const std::string& AsString() const noexcept { return value_; }

private:
    std::string name_;
    std::string value_;
};

// The first row of an executed statement, copied out of the engine so that it
// outlives the statement. A result without a row still knows its columns.
class ResultSet {
public:
    ResultSet() = default;
    ResultSet(std::vector<Field> fields, bool hasRow)
        : fields_(std::move(fields)), hasRow_(hasRow) {}

    bool HasRow() const noexcept { return hasRow_; }
    const std::vector<Field>& Fields() const noexcept { return fields_; }

    // Looks the column up by name as FindColumn does. Throws FieldNotFound.
    const Field& FieldByName(std::string_view name) const;

private:
    std::vector<Field> fields_;
    bool hasRow_ = false;
};

} // namespace quillbrook

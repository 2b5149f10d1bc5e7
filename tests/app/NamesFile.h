#pragma once

#include "common/NamesFiles.h"

#include <QString>

namespace quillbrook::testing {

// Creates (or extends) the SQLite file at `path` by running `sql` on it.
inline void WriteNamesFile(const QString& path, const QString& sql) {
    RunSql(path.toStdString(), sql.toStdString());
}

// The usual names table, to begin a file's SQL with.
inline QString NamesSchema() {
    return QString::fromUtf8(kNamesSchema);
}

} // namespace quillbrook::testing

#pragma once

#include "SqliteLibrary.h"

#include <sqlite3.h>

namespace quillbrook {

// The entry points of the SQLite linked into the program that includes this,
// which must link the engine itself (SQLite::SQLite3): the names build tool,
// which runs on the build machine, where the engine is a build dependency,
// and under Wine as one static program. The window and the bulk command never
// include it: they load the engine at run time (SqliteLibrary).
inline const SqliteEntryPoints& LinkedSqlite() {
    static const SqliteEntryPoints linked = [] {
        SqliteEntryPoints entries;
        entries.open_v2 = &sqlite3_open_v2;
        entries.close_v2 = &sqlite3_close_v2;
        entries.errmsg = &sqlite3_errmsg;
        entries.errstr = &sqlite3_errstr;
        entries.extended_errcode = &sqlite3_extended_errcode;
        entries.prepare_v2 = &sqlite3_prepare_v2;
        entries.step = &sqlite3_step;
        entries.reset = &sqlite3_reset;
        entries.finalize = &sqlite3_finalize;
        entries.column_count = &sqlite3_column_count;
        entries.column_name = &sqlite3_column_name;
        entries.column_text = &sqlite3_column_text;
        entries.column_bytes = &sqlite3_column_bytes;
        entries.progress_handler = &sqlite3_progress_handler;
        entries.limit = &sqlite3_limit;
        entries.db_config = &sqlite3_db_config;
        entries.set_authorizer = &sqlite3_set_authorizer;
        entries.hard_heap_limit64 = &sqlite3_hard_heap_limit64;
        entries.vfs_find = &sqlite3_vfs_find;
        entries.vfs_register = &sqlite3_vfs_register;
        entries.vfs_unregister = &sqlite3_vfs_unregister;
        entries.bind_text = &sqlite3_bind_text;
        entries.bind_int64 = &sqlite3_bind_int64;
        return entries;
    }();
    return linked;
}

} // namespace quillbrook

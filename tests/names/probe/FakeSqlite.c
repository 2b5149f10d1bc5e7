/* An imposter engine: it has every entry point the program looks up, and its
   open fails with a message that gives it away. The tests lay it in a working
   directory under the engine's file name, from where it must never be loaded. */
#include <stddef.h>

#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

static const char kMessage[] = "the engine of the working directory was loaded";
static int connection; /* its address stands for an open handle */

EXPORT int sqlite3_open_v2(const char* file, void** db, int flags, const char* vfs) {
    (void)file;
    (void)flags;
    (void)vfs;
    *db = &connection;
    return 14; /* SQLITE_CANTOPEN */
}
EXPORT int sqlite3_close_v2(void* db) {
    (void)db;
    return 0;
}
EXPORT const char* sqlite3_errmsg(void* db) {
    (void)db;
    return kMessage;
}
EXPORT const char* sqlite3_errstr(int code) {
    (void)code;
    return kMessage;
}
EXPORT int sqlite3_extended_errcode(void* db) {
    (void)db;
    return 14;
}
EXPORT int sqlite3_prepare_v2(void* db, const char* sql, int bytes, void** statement,
                              const char** tail) {
    (void)db;
    (void)sql;
    (void)bytes;
    (void)tail;
    *statement = NULL;
    return 1;
}
EXPORT int sqlite3_step(void* statement) {
    (void)statement;
    return 1;
}
EXPORT int sqlite3_reset(void* statement) {
    (void)statement;
    return 0;
}
EXPORT int sqlite3_finalize(void* statement) {
    (void)statement;
    return 0;
}
EXPORT int sqlite3_column_count(void* statement) {
    (void)statement;
    return 0;
}
EXPORT const char* sqlite3_column_name(void* statement, int column) {
    (void)statement;
    (void)column;
    return NULL;
}
EXPORT const unsigned char* sqlite3_column_text(void* statement, int column) {
    (void)statement;
    (void)column;
    return NULL;
}
EXPORT int sqlite3_column_bytes(void* statement, int column) {
    (void)statement;
    (void)column;
    return 0;
}
EXPORT void sqlite3_progress_handler(void* db, int steps, int (*callback)(void*), void* argument) {
    (void)db;
    (void)steps;
    (void)callback;
    (void)argument;
}
EXPORT int sqlite3_limit(void* db, int id, int value) {
    (void)db;
    (void)id;
    (void)value;
    return 0;
}
EXPORT int sqlite3_db_config(void* db, int option, ...) {
    (void)db;
    (void)option;
    return 0;
}
EXPORT int sqlite3_set_authorizer(void* db,
                                  int (*callback)(void*, int, const char*, const char*, const char*,
                                                  const char*),
                                  void* argument) {
    (void)db;
    (void)callback;
    (void)argument;
    return 0;
}
EXPORT long long sqlite3_hard_heap_limit64(long long limit) {
    (void)limit;
    return 0;
}
/* A VFS of the imposter's own, with nothing in it: nobody opens a file. */
static char vfs[256];
EXPORT void* sqlite3_vfs_find(const char* name) {
    (void)name;
    return vfs;
}
EXPORT int sqlite3_vfs_register(void* registered, int makeDefault) {
    (void)registered;
    (void)makeDefault;
    return 0;
}
EXPORT int sqlite3_vfs_unregister(void* registered) {
    (void)registered;
    return 0;
}
EXPORT int sqlite3_bind_text(void* statement, int index, const char* text, int bytes,
                             void (*destructor)(void*)) {
    (void)statement;
    (void)index;
    (void)text;
    (void)bytes;
    (void)destructor;
    return 21; /* SQLITE_MISUSE */
}
EXPORT int sqlite3_bind_int64(void* statement, int index, long long value) {
    (void)statement;
    (void)index;
    (void)value;
    return 21; /* SQLITE_MISUSE */
}

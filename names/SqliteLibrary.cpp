#include "SqliteLibrary.h"

#include "Errors.h"

#include <string>
#include <type_traits>

#ifdef _WIN32
#ifndef NOMINMAX // MinGW's libstdc++ defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quillbrook {
namespace {

#ifdef _WIN32
void* OpenLibrary(const std::string& fileName) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, fileName.c_str(), -1, nullptr, 0);
    if (length <= 0) {
        return nullptr;
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, fileName.c_str(), -1, wide.data(), length);
    // Only the program's folder and the system folders: the working directory
    // holds a names file that may have come from anywhere, so a library lying
    // beside it must never be picked up.
    return LoadLibraryExW(wide.c_str(), nullptr,
                          LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void CloseLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}
#else
#ifdef __linux__
// The dynamic loader's own default folders, which need no configuration. The
// search path dlopen would take first can hold empty or relative entries (an
// unset LD_LIBRARY_PATH extended with "/x:$LD_LIBRARY_PATH" ends in one), and
// those stand for the working directory: the folder of a names file that may
// have come from anywhere, from where no library may ever be loaded.
const char* const kSystemLibraryFolders[] = {
#ifdef QUILLBROOK_LIBRARY_ARCHITECTURE
    "/lib/" QUILLBROOK_LIBRARY_ARCHITECTURE,
    "/usr/lib/" QUILLBROOK_LIBRARY_ARCHITECTURE,
#endif
    "/lib64",
    "/usr/lib64",
    "/lib",
    "/usr/lib",
};
#endif

void* OpenLibrary(const std::string& fileName) {
    constexpr int kMode = RTLD_NOW | RTLD_LOCAL;
#ifdef __linux__
    if (fileName.find('/') == std::string::npos) {
        for (const char* folder : kSystemLibraryFolders) {
            if (void* library = dlopen((folder + ("/" + fileName)).c_str(), kMode)) {
                return library;
            }
        }
        return nullptr;
    }
#endif
    return dlopen(fileName.c_str(), kMode);
}
void* FindSymbol(void* library, const char* name) {
    return dlsym(library, name);
}
void CloseLibrary(void* library) {
    dlclose(library);
}
#endif

} // namespace

std::string DefaultSqliteLibraryName() {
#if defined(_WIN32)
    return "sqlite3.dll";
#elif defined(__APPLE__)
    return "libsqlite3.dylib";
#else
    return "libsqlite3.so.0";
#endif
}

SqliteLibrary::SqliteLibrary(const std::string& fileName) : handle_(OpenLibrary(fileName)) {
    if (handle_ == nullptr) {
        throw LibraryNotFound(fileName);
    }
    bool complete = true;
    auto bind = [&](auto& entry, const char* name) {
        entry =
            reinterpret_cast<std::remove_reference_t<decltype(entry)>>(FindSymbol(handle_, name));
        complete = complete && entry != nullptr;
    };
    bind(open_v2, "sqlite3_open_v2");
    bind(close_v2, "sqlite3_close_v2");
    bind(errmsg, "sqlite3_errmsg");
    bind(errstr, "sqlite3_errstr");
    bind(extended_errcode, "sqlite3_extended_errcode");
    bind(prepare_v2, "sqlite3_prepare_v2");
    bind(step, "sqlite3_step");
    bind(reset, "sqlite3_reset");
    bind(finalize, "sqlite3_finalize");
    bind(column_count, "sqlite3_column_count");
    bind(column_name, "sqlite3_column_name");
    bind(column_text, "sqlite3_column_text");
    bind(column_bytes, "sqlite3_column_bytes");
    bind(progress_handler, "sqlite3_progress_handler");
    bind(limit, "sqlite3_limit");
    bind(db_config, "sqlite3_db_config");
    bind(set_authorizer, "sqlite3_set_authorizer");
    bind(hard_heap_limit64, "sqlite3_hard_heap_limit64");
    bind(vfs_find, "sqlite3_vfs_find");
    bind(vfs_register, "sqlite3_vfs_register");
    bind(vfs_unregister, "sqlite3_vfs_unregister");
    bind(bind_text, "sqlite3_bind_text");
    bind(bind_int64, "sqlite3_bind_int64");
    if (!complete) {
        // A library by that name that is not a usable SQLite counts as absent.
        CloseLibrary(handle_);
        throw LibraryNotFound(fileName);
    }
}

SqliteLibrary::~SqliteLibrary() {
    CloseLibrary(handle_);
}

} // namespace quillbrook

// A Qt plugin that only says it was loaded: the moment the system loads it,
// before Qt asks it for anything, it writes an empty file named as itself
// with ".loaded" added. Qt loads a plugin whose keys hold the one it needs,
// so its keys (FakeQtPlugin.json) are those the program asks for on Linux and
// on Windows; the kind of plugin it claims to be is its interface id,
// QUILLBROOK_FAKE_PLUGIN_IID, one build for each kind. It makes nothing it is
// asked for, so a program that takes it as its platform plugin cannot start.
#include <QObject>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        std::wstring path(32768, L'\0');
        const DWORD length = GetModuleFileNameW(self, path.data(), DWORD(path.size()));
        if (length > 0 && length < path.size()) {
            path.resize(length);
            path += L".loaded";
            const HANDLE marker = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (marker != INVALID_HANDLE_VALUE) {
                CloseHandle(marker);
            }
        }
    }
    return TRUE;
}
#else
#include <dlfcn.h>

__attribute__((constructor)) static void MarkLoaded() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&MarkLoaded), &self) != 0 && self.dli_fname != nullptr) {
        const std::string path = std::string(self.dli_fname) + ".loaded";
        if (std::FILE* marker = std::fopen(path.c_str(), "w")) {
            std::fclose(marker);
        }
    }
}
#endif

class FakeQtPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUILLBROOK_FAKE_PLUGIN_IID FILE "FakeQtPlugin.json")
};

#include "FakeQtPlugin.moc"

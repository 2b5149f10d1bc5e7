// Reads a shortcut (.lnk) through the shell's own IShellLink, as Explorer and
// the Start menu do, and prints its target and working folder, one per line,
// in UTF-8:
//
//   target=C:\Program Files\Quillbrook\quillbrook.exe
//   workdir=C:\Program Files\Quillbrook
//
// Fails with a message and status 1 when the shortcut cannot be read.
#ifndef NOMINMAX // MinGW's libstdc++ defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
// The Windows headers need windows.h first.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

int Fail(const char* step, HRESULT status) {
    std::fprintf(stderr, "%s failed: 0x%08lx\n", step, static_cast<unsigned long>(status));
    return 1;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        std::fprintf(stderr, "usage: ShortcutProbe SHORTCUT.lnk\n");
        return 2;
    }
    HRESULT status = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(status)) {
        return Fail("CoInitializeEx", status);
    }
    IShellLinkW* link = nullptr;
    status = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link));
    if (FAILED(status)) {
        return Fail("CoCreateInstance(ShellLink)", status);
    }
    IPersistFile* file = nullptr;
    status = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (FAILED(status)) {
        return Fail("QueryInterface(IPersistFile)", status);
    }
    status = file->Load(argv[1], STGM_READ);
    if (FAILED(status)) {
        return Fail("IPersistFile::Load", status);
    }
    wchar_t target[MAX_PATH] = {};
    status = link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    if (FAILED(status)) {
        return Fail("IShellLink::GetPath", status);
    }
    wchar_t workdir[MAX_PATH] = {};
    status = link->GetWorkingDirectory(workdir, MAX_PATH);
    if (FAILED(status)) {
        return Fail("IShellLink::GetWorkingDirectory", status);
    }
    std::printf("target=%s\nworkdir=%s\n", Utf8(target).c_str(), Utf8(workdir).c_str());
    file->Release();
    link->Release();
    CoUninitialize();
    LocalFree(argv);
    return 0;
}

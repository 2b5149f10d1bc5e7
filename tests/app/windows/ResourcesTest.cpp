// The resources the program file carries: its icon, its version and its
// manifest. This test program is built with the very same resource file and
// reads them back from itself, as Explorer and the loader would.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef NOMINMAX // MinGW's libstdc++ defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

HMODULE ThisProgram() {
    return GetModuleHandleW(nullptr);
}

std::wstring ThisProgramFile() {
    std::wstring buffer(32768, L'\0');
    buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
    return buffer;
}

// The bytes of one resource, which live as long as the program.
std::string_view ResourceBytes(LPCWSTR type, LPCWSTR name) {
    const HRSRC found = FindResourceW(ThisProgram(), name, type);
    if (found == nullptr) {
        throw std::runtime_error("resource not found");
    }
    const void* data = LockResource(LoadResource(ThisProgram(), found));
    return {static_cast<const char*>(data), SizeofResource(ThisProgram(), found)};
}

// The names of every resource of a type: a number as "#1", a string as text.
std::vector<std::wstring> ResourceNames(LPCWSTR type) {
    std::vector<std::wstring> names;
    EnumResourceNamesW(
        ThisProgram(), type,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR context) -> BOOL {
            auto& into = *reinterpret_cast<std::vector<std::wstring>*>(context);
            into.push_back(IS_INTRESOURCE(name)
                               ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                               : std::wstring(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names;
}

// The icon directory of an icon resource, as the resource compiler writes it.
#pragma pack(push, 2)
struct IconDirectory {
    WORD reserved;
    WORD type; // 1 for icons
    WORD count;
};
struct IconDirectoryEntry {
    BYTE width; // 0 stands for 256
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id; // of the RT_ICON resource with the image
};
#pragma pack(pop)

struct IconImage {
    int width;
    int height;
    int bitCount;
    WORD id;
    std::string_view bytes;
};

std::vector<IconImage> ReadIconGroup(const std::wstring& group) {
    const std::string_view bytes = ResourceBytes(RT_GROUP_ICON, group.c_str());
    IconDirectory directory;
    std::memcpy(&directory, bytes.data(), sizeof directory);
    if (directory.type != 1 ||
        bytes.size() != sizeof directory + directory.count * sizeof(IconDirectoryEntry)) {
        throw std::runtime_error("not an icon directory");
    }
    std::vector<IconImage> images;
    for (WORD i = 0; i < directory.count; ++i) {
        IconDirectoryEntry entry;
        std::memcpy(&entry, bytes.data() + sizeof directory + i * sizeof entry, sizeof entry);
        images.push_back({entry.width == 0 ? 256 : entry.width,
                          entry.height == 0 ? 256 : entry.height, entry.bitCount, entry.id,
                          ResourceBytes(RT_ICON, MAKEINTRESOURCEW(entry.id))});
    }
    return images;
}

TEST(WindowsResources, TheIconHoldsTheEightSizesAsSquaresOf32BitsPerPixel) {
    const std::vector<std::wstring> groups = ResourceNames(RT_GROUP_ICON);
    ASSERT_EQ(groups.size(), 1u) << "the program has one icon";
    std::vector<IconImage> images = ReadIconGroup(groups.front());

    std::vector<int> sizes;
    for (const IconImage& image : images) {
        SCOPED_TRACE(image.width);
        sizes.push_back(image.width);
        EXPECT_EQ(image.height, image.width);
        EXPECT_EQ(image.bitCount, 32);
        // The image itself says the same: a bitmap header (whose height counts
        // the mask as well) or a PNG header.
        ASSERT_GE(image.bytes.size(), 40u);
        if (image.bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") {
            auto big = [&](size_t at) {
                return static_cast<int>(static_cast<unsigned char>(image.bytes[at]) << 24 |
                                        static_cast<unsigned char>(image.bytes[at + 1]) << 16 |
                                        static_cast<unsigned char>(image.bytes[at + 2]) << 8 |
                                        static_cast<unsigned char>(image.bytes[at + 3]));
            };
            EXPECT_EQ(big(16), image.width);
            EXPECT_EQ(big(20), image.height);
        } else {
            BITMAPINFOHEADER header;
            std::memcpy(&header, image.bytes.data(), sizeof header);
            EXPECT_EQ(header.biWidth, image.width);
            EXPECT_EQ(header.biHeight, 2 * image.height);
            EXPECT_EQ(header.biBitCount, 32);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 72, 96, 128}));
}

TEST(WindowsResources, WindowsPicksTheIconImageOfEachSizeAskedFor) {
    const std::vector<std::wstring> groups = ResourceNames(RT_GROUP_ICON);
    ASSERT_EQ(groups.size(), 1u);
    const std::string_view directory = ResourceBytes(RT_GROUP_ICON, groups.front().c_str());
    for (const IconImage& image : ReadIconGroup(groups.front())) {
        SCOPED_TRACE(image.width);
        auto* bits = reinterpret_cast<PBYTE>(const_cast<char*>(directory.data()));
        EXPECT_EQ(
            LookupIconIdFromDirectoryEx(bits, TRUE, image.width, image.height, LR_DEFAULTCOLOR),
            image.id);
        // And it makes an icon of that size from the image.
        auto* imageBits = reinterpret_cast<PBYTE>(const_cast<char*>(image.bytes.data()));
        const HICON icon =
            CreateIconFromResourceEx(imageBits, static_cast<DWORD>(image.bytes.size()), TRUE,
                                     0x00030000, 0, 0, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour{};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, image.width);
        EXPECT_EQ(colour.bmHeight, image.height);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

class VersionInfo {
public:
    VersionInfo() {
        const std::wstring file = ThisProgramFile();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        if (size == 0) {
            throw std::runtime_error("no version information");
        }
        data_.resize(size);
        if (!GetFileVersionInfoW(file.c_str(), 0, size, data_.data())) {
            throw std::runtime_error("cannot read the version information");
        }
    }

    template <typename T> const T* Find(const std::wstring& path) const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), path.c_str(), &value, &length) || value == nullptr) {
            return nullptr;
        }
        return static_cast<const T*>(value);
    }

    // The value of a string of the program's one string table, or "<none>".
    std::wstring String(const std::wstring& name) const {
        const auto* translation = Find<WORD>(L"\\VarFileInfo\\Translation");
        if (translation == nullptr) {
            return L"<none>";
        }
        wchar_t block[16];
        swprintf(block, 16, L"%04x%04x", translation[0], translation[1]);
        const wchar_t* value =
            Find<wchar_t>(L"\\StringFileInfo\\" + std::wstring(block) + L"\\" + name);
        return value != nullptr ? value : L"<none>";
    }

private:
    std::vector<BYTE> data_;
};

std::vector<int> VersionParts(DWORD most, DWORD least) {
    return {HIWORD(most), LOWORD(most), HIWORD(least), LOWORD(least)};
}

TEST(WindowsResources, FileAndProductVersionAreBoth1000) {
    const VersionInfo info;
    const auto* fixed = info.Find<VS_FIXEDFILEINFO>(L"\\");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const std::vector<int> expected{1, 0, 0, 0};
    EXPECT_EQ(VersionParts(fixed->dwFileVersionMS, fixed->dwFileVersionLS), expected);
    EXPECT_EQ(VersionParts(fixed->dwProductVersionMS, fixed->dwProductVersionLS), expected);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "neither debug nor pre-release";
}

TEST(WindowsResources, TheStringTableNamesTheProgramAndItsVersion) {
    const VersionInfo info;
    const auto* translation = info.Find<WORD>(L"\\VarFileInfo\\Translation");
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(translation[0], 0x0409) << "US English";
    EXPECT_EQ(translation[1], 1200) << "Unicode";

    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"FileVersion", L"1.0.0.0"},
        {L"ProductVersion", L"1.0.0.0"},
        {L"ProductName", L"Quillbrook"},
        {L"OriginalFilename", L"quillbrook.exe"},
        {L"InternalName", L"quillbrook"},
        {L"FileDescription", L"Shows one random personal name at a time"},
    };
    for (const auto& [name, value] : strings) {
        EXPECT_EQ(info.String(name), value) << std::string(name, name + wcslen(name));
    }
}

// The value of one attribute of the first element of that name, or "<none>".
std::string AttributeOf(std::string_view xml, std::string_view element,
                        std::string_view attribute) {
    const size_t start = xml.find("<" + std::string(element) + " ");
    if (start == std::string_view::npos) {
        return "<none>";
    }
    const std::string_view tag = xml.substr(start, xml.find('>', start) - start);
    const std::string key = " " + std::string(attribute) + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string_view::npos) {
        return "<none>";
    }
    const size_t from = at + key.size();
    return std::string(tag.substr(from, tag.find('"', from) - from));
}

TEST(WindowsResources, TheManifestRunsTheProgramWithTheRightsOfItsUser) {
    // One manifest, under the number the loader reads for a program.
    EXPECT_EQ(ResourceNames(RT_MANIFEST), std::vector<std::wstring>{L"#1"});
    const std::string_view manifest =
        ResourceBytes(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
    EXPECT_EQ(AttributeOf(manifest, "requestedExecutionLevel", "level"), "asInvoker");
    EXPECT_EQ(AttributeOf(manifest, "requestedExecutionLevel", "uiAccess"), "false");
    EXPECT_EQ(AttributeOf(manifest, "assemblyIdentity", "version"), "1.0.0.0");

    // Windows reads the same from it.
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.hModule = ThisProgram();
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    const std::wstring file = ThisProgramFile();
    request.lpSource = file.c_str();
    const HANDLE context = CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
    SIZE_T written = 0;
    EXPECT_TRUE(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &runLevel,
                             sizeof runLevel, &written));
    EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_FALSE(runLevel.UiAccess);
    ReleaseActCtx(context);
}

} // namespace

// Windows only: which sqlite3.dll the program loads, and a names file in a
// working directory of any name. The names file may have come from anywhere,
// so a library lying beside it must never be loaded; only the program's own
// folder and the system folders count.
#include "Fixtures.h"
#include "names/SQLConnection.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>

#ifndef NOMINMAX // MinGW's libstdc++ defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace quillbrook {
namespace {

namespace fs = std::filesystem;
using testing::kNamesSchema;
using testing::ReadBytes;
using testing::RunSql;
using testing::Snapshot;
using testing::TempDir;
using testing::WorkingDirectory;

const std::string kAnyName = "SELECT * FROM RNames ORDER BY RANDOM() LIMIT 1";
const char8_t* const kNonAsciiFolder = u8"Namen-Ünïcødé-名前";

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

fs::path ModuleFile(HMODULE module) {
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
        throw std::runtime_error("GetModuleFileNameW failed");
    }
    buffer.resize(length);
    return buffer;
}

// The test program's folder, where the build put sqlite3.dll, the probe
// program and the imposter DLL.
fs::path BuildFolder() {
    return ModuleFile(nullptr).parent_path();
}

// A names file with one Welsh woman, made by its UTF-8 name.
void MakeNamesFile(const fs::path& file) {
    RunSql(Utf8(file), std::string(kNamesSchema) +
                           "INSERT INTO RNames VALUES ('Welsh','female','Carys','M.','Pryce');");
}

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const noexcept { return handle_; }
    HANDLE* out() noexcept { return &handle_; }
    void reset() noexcept {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

struct ProbeRun {
    std::string output;
    DWORD exitCode = STILL_ACTIVE;
};

// Starts `program` in `workingDirectory` and collects what it prints.
ProbeRun RunProgram(const fs::path& program, const fs::path& workingDirectory) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle readEnd;
    Handle writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0) ||
        !SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
        throw std::runtime_error("cannot make a pipe");
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    PROCESS_INFORMATION started{};
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, workingDirectory.c_str(), &startup, &started)) {
        throw std::runtime_error("cannot start " + Utf8(program));
    }
    Handle process(started.hProcess);
    Handle thread(started.hThread);
    writeEnd.reset(); // the pipe ends when the program's copy closes

    ProbeRun run;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(readEnd.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
        run.output.append(chunk, got);
    }
    if (WaitForSingleObject(process.get(), 60'000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 99);
        throw std::runtime_error(Utf8(program) + " did not end");
    }
    GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
}

enum class Engine { None, Real, Imposter };

// Lays the engine, under its usual name, into `folder`.
void PlaceEngine(Engine engine, const fs::path& folder) {
    if (engine == Engine::None) {
        return;
    }
    const char* built = engine == Engine::Real ? "sqlite3.dll" : "quillbrook-fake-sqlite3.dll";
    fs::copy_file(BuildFolder() / built, folder / "sqlite3.dll");
}

struct PlaceCase {
    const char* name;
    const char8_t* programFolder;
    Engine besideProgram;
    const char8_t* workingFolder;
    bool namesFile;
    Engine besideNamesFile;
    const char* output; // the given name read, or the failure's message
    DWORD exitCode;

    friend void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }
};

class EnginePlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(EnginePlaceTest, LoadsOnlyTheEngineBesideTheProgramAndLeavesTheFolderAlone) {
    const PlaceCase& c = GetParam();
    TempDir root;
    const fs::path program = root.path() / c.programFolder;
    const fs::path work = root.path() / c.workingFolder;
    fs::create_directories(program);
    fs::create_directories(work);
    fs::copy_file(BuildFolder() / "names_probe.exe", program / "names_probe.exe");
    PlaceEngine(c.besideProgram, program);
    if (c.namesFile) {
        MakeNamesFile(work / kNamesFileName);
    }
    PlaceEngine(c.besideNamesFile, work);
    const auto before = Snapshot(work);

    const ProbeRun run = RunProgram(program / "names_probe.exe", work);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Nothing created, nothing changed: not the names file, not the folder.
    EXPECT_EQ(Snapshot(work), before);
}

INSTANTIATE_TEST_SUITE_P(
    Places, EnginePlaceTest,
    ::testing::Values(PlaceCase{"EngineBesideTheProgram", u8"program", Engine::Real, u8"names",
                                true, Engine::None, "Carys", 0},
                      PlaceCase{"NoEngineAnywhere", u8"program", Engine::None, u8"names", true,
                                Engine::None, "sqlite3.dll not found", 1},
                      PlaceCase{"RealEngineOnlyBesideTheNamesFile", u8"program", Engine::None,
                                u8"names", true, Engine::Real, "sqlite3.dll not found", 1},
                      PlaceCase{"ImposterOnlyBesideTheNamesFile", u8"program", Engine::None,
                                u8"names", true, Engine::Imposter, "sqlite3.dll not found", 1},
                      PlaceCase{"ImposterBesideTheNamesFileAndEngineBesideTheProgram", u8"program",
                                Engine::Real, u8"names", true, Engine::Imposter, "Carys", 0},
                      PlaceCase{"NonAsciiWorkingFolder", u8"program", Engine::Real, kNonAsciiFolder,
                                true, Engine::None, "Carys", 0},
                      PlaceCase{"NonAsciiProgramFolder", kNonAsciiFolder, Engine::Real, u8"names",
                                true, Engine::None, "Carys", 0},
                      PlaceCase{"EmptyWorkingFolder", u8"program", Engine::Real, u8"names", false,
                                Engine::None, "unable to open database file", 1}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

TEST(SqliteLibraryWindows, LoadsTheEngineBesideTheProgramAndUnloadsItWithTheConnection) {
    TempDir root;
    const fs::path work = root.path() / kNonAsciiFolder;
    fs::create_directory(work);
    MakeNamesFile(work / kNamesFileName);
    PlaceEngine(Engine::Imposter, work);
    const std::string before = ReadBytes(work / kNamesFileName);

    {
        // The relative name reaches the engine as UTF-8 and resolves against
        // the working directory, whatever its name.
        WorkingDirectory cd(work);
        SQLConnection connection;
        connection.SetConnected(true);
        const HMODULE engine = GetModuleHandleW(L"sqlite3.dll");
        ASSERT_NE(engine, nullptr);
        EXPECT_TRUE(fs::equivalent(ModuleFile(engine), BuildFolder() / "sqlite3.dll"));
        EXPECT_EQ(connection.Execute(kAnyName).FieldByName("GivenName").AsString(), "Carys");

        connection.SetConnected(false);
        EXPECT_EQ(GetModuleHandleW(L"sqlite3.dll"), nullptr);
    }
    EXPECT_EQ(ReadBytes(work / kNamesFileName), before);
}

} // namespace
} // namespace quillbrook

#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <cstdio>
#include <random>
#else
#include <stdlib.h>
#endif

namespace quillbrook::testing {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir() {
#ifdef _WIN32
        // No mkdtemp here: try random names until one is new.
        std::random_device seed;
        std::uniform_int_distribution<unsigned> digits(0, 0xffffff);
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "%06x", digits(seed));
            const auto candidate =
                std::filesystem::temp_directory_path() / ("quillbrook-" + std::string(suffix));
            if (std::filesystem::create_directory(candidate)) {
                path_ = candidate;
            }
        }
        if (path_.empty()) {
            throw std::runtime_error("cannot create a temporary directory");
        }
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillbrook-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary directory");
        }
        path_ = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ignored;
#ifdef _WIN32
        // Windows will not delete a read-only file, which some tests leave.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        }
#endif
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const {
        return path_;
    }
    std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }
    std::string file(const std::string& name) const {
        return (path_ / name).string();
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace quillbrook::testing

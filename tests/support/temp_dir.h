// A scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace pictorn_test {

class TempDir
{
public:
    TempDir()
    {
        // mkdtemp is POSIX only: a random name that create_directory makes
        // afresh does the same on Windows.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt)
        {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("pictorn-ops-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error))
                path = candidate.string();
        }
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes bytes to a file below the folder, creating the folders between.
    std::string Write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path file = std::filesystem::path(path) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string Mkdir(const std::string& relative) const
    {
        const std::filesystem::path dir = std::filesystem::path(path) / relative;
        std::filesystem::create_directories(dir);
        return dir.string();
    }

    std::string path;
};

} // namespace pictorn_test

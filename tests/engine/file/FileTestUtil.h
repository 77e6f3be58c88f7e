// Helpers shared by the file-system tests: a scratch folder that is removed
// afterwards, and small file utilities.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace filetest {

using Bytes = std::vector<uint8_t>;

inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline std::string MakeTempDir()
{
    char tmpl[] = "/tmp/kestafileXXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

inline void RemoveTree(const std::string& dir)
{
    if (!dir.empty() && dir.rfind("/tmp/", 0) == 0)
        std::system(("rm -rf '" + dir + "'").c_str());
}

// Writes `data` to `path`, creating the folders on the way.
inline void WriteFile(const std::string& path, const Bytes& data)
{
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes RandomBytes(size_t n, uint32_t seed, int alphabet = 256)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng() % static_cast<uint32_t>(alphabet));
    return b;
}

// Text-like data: words from a small vocabulary, spaces and line breaks.
inline Bytes TextBytes(size_t n, uint32_t seed)
{
    static const char* words[] = {"the", "unit", "moves", "to", "cell", "and", "attacks", "enemy", "trap",
                                  "bond", "talk", "shop", "item", "level", "turn", "map", "sword", "staff"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        s += words[rng() % (sizeof words / sizeof *words)];
        s += (rng() % 12 == 0) ? '\n' : ' ';
    }
    s.resize(n);
    return B(s);
}

}  // namespace filetest

#pragma once
// Small helpers shared by the tests: a scratch folder and whole-file access.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "io/parameter_file.hpp"

namespace arbolab::test {

// A small random generator that gives the same numbers on every machine,
// for tests that sweep many generated cases.
struct Lcg {
    std::uint64_t x;
    std::uint64_t next() { return x = x * 6364136223846793005ULL + 1442695040888963407ULL; }
    std::uint64_t below(std::uint64_t n) { return (next() >> 33) % n; }
};

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "arbolab-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// `text` right-aligned in `width` characters, as climate files align numbers.
inline std::string rightAligned(const std::string& text, int width) {
    return text.size() >= static_cast<std::size_t>(width) ? text : std::string(width - text.size(), ' ') + text;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A parameter file text from a set of values, with simple comments.
inline std::string parameterText(const ParameterSet& s) {
    ParameterComments c;
    for (auto& t : c.KC) t = " kc";
    for (auto& t : c.PC) t = " pc";
    for (auto& t : c.PS) t = " ps";
    for (auto& t : c.KS) t = " ks";
    REAL10 ks;
    for (int i = 1; i <= 10; ++i) ks[i] = s.KS[i];
    return formatParameterFile(s.P, s.K, s.KC, s.PC, s.PS, ks, s.FILT, c);
}

}  // namespace arbolab::test

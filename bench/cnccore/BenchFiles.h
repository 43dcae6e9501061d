#pragma once
// The scratch folder and file writing the compiler benchmarks share.

#include <cstdio>
#include <cstdlib>
#include <string>

// One folder per benchmark program, made on first use ("/tmp/<name>-XXXXXX").
inline std::string BenchFolder(const char* name) {
    static std::string dir = [name] {
        std::string tmpl = std::string("/tmp/") + name + "-XXXXXX";
        const char* d = ::mkdtemp(tmpl.data());
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

inline void BenchWrite(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

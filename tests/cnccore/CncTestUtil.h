#pragma once
// Helpers for the compiler tests: a run folder, the options, one compile.

#include "cnccore.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cnctest {

struct OptionCase {
    const char* name;
    int kind;
    const char* defaultValue;
};

// The 41 options with their kinds and the defaults the program sends.
const std::vector<OptionCase>& AllOptions();

// Sets every option back to its default (the compiler keeps options between calls).
void ResetOptions();

extern const char* const kToolHeader;
// Tool rows as the program exports them.
std::string ToolRowText(int first, int tool, int type, double dia, double ox, double oy, double oz);
// The test tool table: nothing loaded, tool 1 (slot 1, Z 50.5) and tool 2 (slot 2, X 0.5, Z 75.25).
std::string DefaultTools();

struct CompileSetup {
    std::string program;
    std::string par; // "board.par" text
    std::string tol = DefaultTools();
    std::vector<std::pair<std::string, std::string>> macros;  // file name, text
    std::vector<std::pair<std::string, std::string>> options; // name, value (kind from the table)
    std::vector<std::pair<std::string, double>> named;        // system names, set after Init
    uint32_t mask = 7;
    bool blockDelete = false;
    uint32_t startLine = 0;
};

struct CompileRun {
    int init = 0;
    int result = -100;
    std::string listing;
    std::vector<int32_t> words;
    int errorCode = 0, errorLine = 0, errorFileLine = 0, canon = 0;
    std::string errorFile;
    std::string parNew, tolNew;
    std::string dir;
};

// Compiles in a fresh run folder.
CompileRun Compile(const CompileSetup& setup);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
std::string FreshDir();

// The first two commands of every listing (mask X Y Z, origin 1 at zero).
extern const char* const kStart;

} // namespace cnctest

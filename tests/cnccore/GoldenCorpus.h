#pragma once
// Golden programs kept beside the tests of their features: each file adds its
// programs here, and the invariants over the whole corpus (test_golden.cpp)
// compile them with the rest.

#include "CncTestUtil.h"

#include <string>
#include <utility>
#include <vector>

namespace cnctest {

struct CorpusProgram {
    std::string name;
    CompileSetup setup;
};

inline std::vector<CorpusProgram>& MoreCorpus() {
    static std::vector<CorpusProgram> programs;
    return programs;
}

// At namespace scope: `const AddToCorpus kCorpus{{...}};`
struct AddToCorpus {
    explicit AddToCorpus(std::vector<CorpusProgram> programs) {
        for (auto& p : programs)
            MoreCorpus().push_back(std::move(p));
    }
};

} // namespace cnctest

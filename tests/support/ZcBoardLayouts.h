#pragma once
// The expected layout of the board parameter table of every version: row count
// and array sizes. Plain C++, shared by the table tests and the settings tests.

#include <cstddef>
#include <vector>

namespace zctest {

struct TBoardLayout {
    int version;
    int rows; // -1: a reader table rebuilt by name; its rows are checked by name
    int advanced, aux, plc, rtcp, scanM, scanP;
    std::vector<std::size_t> rtcpModes; // entries of each RTCP mode list
};

// clang-format off
inline const std::vector<TBoardLayout> kBoardLayouts = {
    {1,  -1,  0,   0,  0,   0,  0,  0,  {}},
    {2,  -1,  0,   0,  0,   0,  0,  0,  {}},
    {3,  -1,  0,   0,  0,   0,  0,  0,  {}},
    {4,  -1,  0,   0,  0,   0,  0,  0,  {}},
    {5,  -1,  0,   0,  0,   30, 0,  0,  {3, 3, 6}},
    {6,  -1,  0,   32, 100, 30, 0,  0,  {3, 3, 6}},
    {7,  -1,  0,   32, 100, 30, 0,  0,  {3, 3, 6}},
    {8,  581, 150, 32, 100, 30, 0,  0,  {3, 3, 6}},
    {9,  593, 150, 32, 100, 30, 0,  0,  {3, 3, 6, 6}},
    {10, 636, 150, 32, 100, 30, 0,  0,  {3, 3, 6, 6}},
    {11, 658, 150, 32, 100, 30, 0,  0,  {3, 3, 6, 6}},
    {12, 695, 150, 32, 100, 30, 20, 20, {3, 3, 6, 6}},
};
// clang-format on

} // namespace zctest

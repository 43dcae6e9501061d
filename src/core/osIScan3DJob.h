#pragma once
// What the machine control needs of the surface scan to start and stop it: the scan runs
// in the 3D view's engine, its start and stop are the machine control's commands.

#include <cstdint>

class IScan3DJob {
public:
    // 0 probe planarity, 1 probe surface, 2 laser planarity, 3 laser surface.
    virtual int8_t ScanMode() const = 0;
    virtual bool ScanStart() = 0;
    virtual bool ScanStop() = 0;

protected:
    ~IScan3DJob() = default;
};

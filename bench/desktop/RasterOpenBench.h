#pragma once
// The benches that open the 3D surfacing raster through the desktop: the program shell up
// on the 3D work page, where an open lands, with the raster in the bench's folder.

#include "DesktopBenchProgram.h"
#include "RasterProgram.h"

#include "osPageOpenFileFrame.h"
#include "osPanelsRegistration.h"

namespace zcbench {

// Registers the pages as the program does, starts the shell, writes a raster of Lines lines
// and shows Page (the 3D work page, where an open lands); answers the raster's file name,
// empty when any of it failed (the reason printed).
inline QString StartWithRaster(TDesktopBenchProgram& Program, const char* Name, int Lines,
                               TViewMode Page = vwmd_ProjectWork3D) {
    RegisterOpenFilePage();
    RegisterWorkPages();
    if (!Program.Start())
        return QString();
    const std::string text = RasterText(Lines);
    const QString file = Program.WriteFile(QStringLiteral("raster.ngc"), text);
    if (file.isEmpty() || !Program.ShowPage(Page))
        return QString();
    std::printf("%s: %d lines, %.1f MB\n", Name, Lines, double(text.size()) / 1e6);
    WaitUntil([] { return false; }, 500);
    return file;
}

} // namespace zcbench

#pragma once
// Small records the interpolator driver fills and the screens read.

// How the tool path is built and coloured.
enum TToolPathMode {
    tpmd_ModelTool,      // programmed path at preview resolution, tool colours
    tpmd_RealTool,       // the path as the machine moves, tool colours
    tpmd_RealFeed,       // coloured by velocity against the programmed feed
    tpmd_RealVelocity,   // coloured by velocity
    tpmd_RealFeedZLevel, // coloured by height
};

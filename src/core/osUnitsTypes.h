#pragma once
// Units of display and entry. Values live in millimetre units inside the program and
// are converted only where they are shown or typed in.

enum TUnitsMode { unmdMM, unmdINCH };

// The kind of a value for conversion and display; only lengths and speeds convert.
enum TUnitsDataType { udtpSpace, udtpAngle, udtpSpeed, udtpDummy };

// The coordinates that read-outs show.
enum TCoordinatesMode { comdProgram, comdMachine };

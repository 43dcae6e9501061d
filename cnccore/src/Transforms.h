#pragma once
// Polar coordinates, scaling, rotation and the tilted work plane: what turns the program's points
// into work positions before the work offsets are added. Their state lives in
// the parameters (5111, 5116, 5117, 5501-5516), so a restart's silent part
// and the program's reads see the same values.

namespace zccore {

struct ParamStore;
struct Block;

struct Transforms {
    ParamStore& params;
    const Block& blk;
    bool polarUsed = false; // the block's polar words went into a target

    Transforms(ParamStore& p, const Block& b) : params(p), blk(b) {}

    // G15/G16, G50/G51 and G68/G69 of the block; motionOnLine: the block
    // names a motion code.
    void ModalCodes(bool motionOnLine);
    // G68.2 X Y Z (origin) I J K (angles).
    void TiltPlane(bool motionOnLine);

    // Scaling, rotation or a tilted work plane is on.
    bool Active() const;
    // G68.2: the program's X Y Z lie in a plane turned in space, where arcs
    // and cutter compensation have no meaning.
    bool TiltedPlane() const;
    // The block's plane axis words are polar (G16 or @ / ^).
    bool PolarWords() const;
    // Program point (work coordinates, mm) to the point after scaling and
    // rotation (or the tilted plane).
    void Forward(double w[3]) const;
    void Inverse(double w[3]) const;
    // The program point of the current position.
    void ProgramPoint(double w[3]) const;
    // The block's X Y Z (or polar) words from the program point cur; units:
    // the block's length factor, inc: G91.
    void Programmed(double w[3], const double cur[3], bool inc, double units);
    // The work point (before the offsets) of the program point whose given
    // X Y Z words replace the current program point's: what G92 and G10 L20
    // make the current position.
    void WorkOfWords(double w[3], double units) const;
    // An odd number of mirroring factors in the plane's two axes.
    bool Mirrors(int a1, int a2) const;
    // The plane's first and second axis (17: X Y, 18: Z X, 19: Y Z).
    static void PlaneAxes(int plane, int& a1, int& a2);
};

} // namespace zccore

#pragma once
// Our STL reader: binary and ASCII files to an indexed mesh. Corners of equal position
// (to the byte) share one vertex; the normals written in the file are not kept, as every
// triangle is lit by its own plane.

#include "osGLSceneObjects.h"
#include "osStopQuery.h"

#include <QString>
#include <QVector3D>

#include <cstddef>

// Reads FileName into Mesh (replaced whole; emptied on failure), in pieces for a binary
// file. Safe on any thread. A file whose size is exactly
// 84 + 50 x its triangle count is binary, even when its header begins with "solid" (many
// binary writers put that there); otherwise a file beginning with "solid" is ASCII. A
// binary file shorter than its count says is truncated, a longer one has a count that
// does not match; both fail. ErrorText gets the reason when given. Stop is asked now and
// then; once it answers true the read fails at once.
bool ReadSTLFile(const QString& FileName, TGLMeshObject& Mesh, QString* ErrorText = nullptr,
                 const TStopQuery& Stop = {});

// The same from the bytes of a file.
bool ReadSTLData(const char* Data, size_t Size, TGLMeshObject& Mesh, QString* ErrorText = nullptr,
                 const TStopQuery& Stop = {});

#pragma once
// The machine model editor's operations that touch the vm folder: a chosen STL file is
// copied into the folder and the model then reads it from there, so "vm.xml" names only
// files beside it. A copy never leaves a broken mesh or overwrites another part's mesh
// under a name the model loads at the next start: it is written to a temporary file,
// checked as a mesh and only then renamed over the target, and the old file is put back
// when the model operation still fails.

#include "osVMManagerTypes.h"

#include <QString>
#include <QStringList>
#include <QUuid>

class TVMManager;

// Adds one part of PartType per chosen file that exists, in one batch of the model (one
// redraw, one structure event). A file outside VmFolder is copied there first (a failed
// or refused copy skips it). Answers how many parts were added.
int VMAddGeometries(TVMManager& VM, TMachinePartType PartType, const QStringList& Files,
                    const QString& VmFolder);

// Gives the part UID the mesh of File, copied into VmFolder first. Nothing happens when
// File is missing or already the vm folder's file of that name. False when nothing
// changed.
bool VMReplaceGeometry(TVMManager& VM, const QUuid& UID, const QString& File, const QString& VmFolder);

// Every part of Section (0 fixed .. 5 slave) visible or hidden, in one batch.
void VMSetSectionVisible(TVMManager& VM, int Section, bool Visible);

// Whether two paths name the same existing file (links and "." resolved).
bool VMSameFile(const QString& A, const QString& B);

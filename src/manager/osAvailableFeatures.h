#pragma once
// Which operations the operator may use right now. The manager rebuilds the set at the
// end of every machine cycle from one snapshot of what the rules read; every screen
// and the API enable their commands from it, and part of it goes to the board.

#include "osAvailableFeaturesSet.h"

#include <cstdint>

// The 13 members the board takes, as word 9 of the output area.
uint32_t ControlSoftwareAvailableFeaturesBits(const TCNCAvailableFeatures& Features);

// The member's name ("cncf_ProgramStart"), for logs and test messages.
const char* CNCAvailableFeatureName(TCNCAvailableFeature Member);

// The axes (bit 0 X .. bit 5 C) of a per-axis group in the set, named by the group's
// first member (cncf_ExecuteHoming, cncf_ExecuteJog, cncf_SetProgramPosition ...).
int AvailableFeatureAxes(const TCNCAvailableFeatures& Features, TCNCAvailableFeature Any);

// The rules, in their order; pure.
TCNCAvailableFeatures EvaluateAvailableFeatures(const TAvailableFeaturesInputs& In);

// The state test of the job commands and of the analysis rule: the board or the
// simulator is moving or busy.
bool StateIsInRun(TStateMachine State);

// The machine states in which the tools and the parameters libraries may be stored: the
// rule of their pages' SAVE and of the commands that store them.
bool LibraryCanSave(TStateMachine State);

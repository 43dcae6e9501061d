#pragma once
// The machine model that the API reads and edits. It belongs to the desktop's one 3D
// view, which the API server cannot reach; the desktop registers the view's model
// manager here once the view exists and clears it before the view goes. Only the type's
// name is known here: the users include the 3D view's header themselves.

class TVMManager;

// Null unregisters. Main thread only, as the manager itself.
void SetAPIVMManager(TVMManager* Manager);
// The registered manager, or null while there is no 3D view.
TVMManager* APIVMManager();

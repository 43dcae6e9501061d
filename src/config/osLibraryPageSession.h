#pragma once
// How a library page (the tools and the parameters) edits the run's table: on a copy,
// which SAVE hands on. The run's table may change while the page is open (a job's end
// books the values its program set, a preset measures lengths): such a change goes into
// what the operator left as it was, so that neither his edits nor the job's are lost.

#include <memory>

class TNGCParameters;
class TNGCTools;

// Two tables alike as their page shows them.
bool LibraryTablesAlike(const TNGCTools& A, const TNGCTools& B);
bool LibraryTablesAlike(const TNGCParameters& A, const TNGCParameters& B);
// What changed from Base to Live, into Copy where Copy still holds Base's.
void MergeOutsideChanges(const TNGCTools& Base, const TNGCTools& Live, TNGCTools& Copy);
void MergeOutsideChanges(const TNGCParameters& Base, const TNGCParameters& Live, TNGCParameters& Copy);

template <class TTable> class TLibraryPageSession {
public:
    explicit TLibraryPageSession(const TTable& Live) : FBase(Live.Clone()), FCopy(Live.Clone()) {}

    // The table the page's frames edit and SAVE hands on; the same object for the
    // session's life.
    TTable& Copy() { return *FCopy; }
    const TTable& Copy() const { return *FCopy; }
    // The run's table as the page last took it.
    const TTable& Base() const { return *FBase; }
    // The operator changed something.
    bool Edited() const { return !LibraryTablesAlike(*FCopy, *FBase); }
    // Drops the operator's edits.
    void Restore() { FCopy->Assign(*FBase); }
    // Takes a change of the run's table in; true when there was one.
    bool Refresh(const TTable& Live) {
        if (LibraryTablesAlike(Live, *FBase))
            return false;
        MergeOutsideChanges(*FBase, Live, *FCopy);
        FBase->Assign(Live);
        return true;
    }

private:
    std::unique_ptr<TTable> FBase;
    std::unique_ptr<TTable> FCopy;
};

using TToolsPageSession = TLibraryPageSession<TNGCTools>;
using TParametersPageSession = TLibraryPageSession<TNGCParameters>;

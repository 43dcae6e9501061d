#pragma once
// How a library page (the tools and the parameters) edits the run's table: on a copy,
// which SAVE hands on. The run's table may change while the page is open (a job's end
// books the values its program set, a preset measures lengths): such a change goes into
// what the operator left as it was, so that neither his edits nor the job's are lost.
// A page may hand its edits to the run before SAVE (a tool changer's macro runs on what
// the page shows); leaving without saving then gives the run back its table without them.

#include <memory>

class TNGCParameters;
class TNGCTools;

// Where the page and the run both changed a value: the page's value stays (the
// operator's table), or the run's (the table without his edits).
enum class TMergeRule { KeepEdits, TakeOutside };

// Two tables alike as their page shows them.
bool LibraryTablesAlike(const TNGCTools& A, const TNGCTools& B);
bool LibraryTablesAlike(const TNGCParameters& A, const TNGCParameters& B);
// What changed from Base to Live, into Copy where Copy still holds Base's (everywhere with
// TakeOutside).
void MergeOutsideChanges(const TNGCTools& Base, const TNGCTools& Live, TNGCTools& Copy,
                         TMergeRule Rule = TMergeRule::KeepEdits);
void MergeOutsideChanges(const TNGCParameters& Base, const TNGCParameters& Live, TNGCParameters& Copy,
                         TMergeRule Rule = TMergeRule::KeepEdits);

template <class TTable> class TLibraryPageSession {
public:
    explicit TLibraryPageSession(const TTable& Live)
        : FOriginal(Live.Clone()), FBase(Live.Clone()), FCopy(Live.Clone()) {}

    // The table the page's frames edit and SAVE hands on; the same object for the
    // session's life.
    TTable& Copy() { return *FCopy; }
    const TTable& Copy() const { return *FCopy; }
    // The run's table as the page last took or handed it.
    const TTable& Base() const { return *FBase; }
    // The run's table without the operator's edits: what leaving without saving restores.
    const TTable& Original() const { return *FOriginal; }
    // The operator changed something (handed to the run or not).
    bool Edited() const { return !LibraryTablesAlike(*FCopy, *FOriginal); }
    // The run's table lacks some of what the page shows.
    bool Unhanded() const { return !LibraryTablesAlike(*FCopy, *FBase); }
    // The run took the page's table; Live: the run's table now.
    void Handed(const TTable& Live) { FBase->Assign(Live); }
    // Drops the operator's edits; true when the run's table still holds some of them.
    bool Restore() {
        FCopy->Assign(*FOriginal);
        return Unhanded();
    }
    // Takes a change of the run's table in; true when there was one.
    bool Refresh(const TTable& Live) {
        if (LibraryTablesAlike(Live, *FBase))
            return false;
        MergeOutsideChanges(*FBase, Live, *FCopy);
        // The run's change is newer than the value the operator's handed edit replaced.
        MergeOutsideChanges(*FBase, Live, *FOriginal, TMergeRule::TakeOutside);
        FBase->Assign(Live);
        return true;
    }

private:
    std::unique_ptr<TTable> FOriginal;
    std::unique_ptr<TTable> FBase;
    std::unique_ptr<TTable> FCopy;
};

using TToolsPageSession = TLibraryPageSession<TNGCTools>;
using TParametersPageSession = TLibraryPageSession<TNGCParameters>;

#pragma once
// Long reads and searches beside the main thread (a machine part's mesh and its sharp edges)
// must end soon when their result is no longer wanted, as when the program closes: they ask
// a stop query between pieces of bounded work and give up once it answers true.

#include <cstddef>
#include <functional>
#include <limits>

// True: give the work up. An empty query is never asked.
using TStopQuery = std::function<bool()>;

// Asks a stop query once per Every units of work done: often enough that a piece between two
// questions is short, rarely enough that asking costs nothing.
class TStopPoll {
public:
    explicit TStopPoll(const TStopQuery& Query, size_t Every = size_t(1) << 15)
        : FQuery(Query), FEvery(Query ? Every : std::numeric_limits<size_t>::max()) {}

    // Counts Units of work done; true once the query said stop (it is not asked again).
    bool Stop(size_t Units = 1) {
        FDone += Units;
        if (FDone < FEvery || FStopped)
            return FStopped;
        FDone = 0;
        FStopped = FQuery();
        return FStopped;
    }

private:
    const TStopQuery& FQuery;
    size_t FEvery;
    size_t FDone = 0;
    bool FStopped = false;
};

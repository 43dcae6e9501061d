/*
 * Holds the interpolator's result types: a locked list of start and resume points, and the tool
 * path statistics that UpdateInfoFields fills from the library in groups chosen by the field mask.
 * Library positions and accelerations arrive in thousandths and are divided by 1000 as they are
 * stored. Each trespass record holds, per axis, the line where a limit was crossed, with 0 meaning
 * none. FirstOffendingLine reduces such a record to its lowest line, compared as unsigned, with
 * the letter of every axis that crossed there. EvaluateBounds and EvaluateDynamics then choose
 * which of two failing checks is reported.
 */
#include "osCNCInterpolatorTypes.h"
#include "osNGCTools.h"
#include "osProgramsLog.h"
#include <cmath>
#include <mutex>

namespace {

// Library positions and accelerations are in thousandths.
constexpr double LibraryUnits = 1000.0;
// A tool whose lengths sum to no more than this ran no path worth listing.
constexpr double ToolPathEpsilon = 1e-16;

// Indexed by axis position 0..5. EvaluateBounds doubles it so that twelve entries, the min record
// and then the max record, each get a letter.
const QString AxesLetters = QStringLiteral("XYZABC");

// Divides element by element, walking From's size, so To must have at least as many elements.
void Scale(const TCNCAxesData& From, TCNCAxesData& To) {
    for (size_t i = 0; i < From.Data.size(); ++i)
        To.Data[i] = From.Data[i] / LibraryUnits;
}
void Scale(const TCNCCartesianData& From, TCNCCartesianData& To) {
    for (size_t i = 0; i < From.Data.size(); ++i)
        To.Data[i] = From.Data[i] / LibraryUnits;
}
// Takes the absolute difference, so a max below its min still gives a positive length.
template <typename T> void Span(const T& Max, const T& Min, T& Len) {
    for (size_t i = 0; i < Max.Data.size(); ++i)
        Len.Data[i] = std::abs(Max.Data[i] - Min.Data[i]);
}

// The per-axis lines of both records, in that order.
std::vector<int32_t> Candidates(const TCNCAxesTrespassed& First, const TCNCAxesTrespassed* Second = nullptr) {
    std::vector<int32_t> lines(First.Data.begin(), First.Data.end());
    if (Second)
        lines.insert(lines.end(), Second->Data.begin(), Second->Data.end());
    return lines;
}

// Compares as unsigned, so a negative line ranks above every positive one: -1 becomes 4294967295
// and is never below 7.
bool LineBelow(int32_t A, int32_t B) {
    return uint32_t(A) < uint32_t(B);
}

// Which of two checks fails first: the first wins only with a line strictly below the
// second's; a tie goes to the second.
template <typename TKind>
void FirstFailure(bool FirstOK, int32_t FirstLine, bool SecondOK, int32_t SecondLine, TKind None,
                  TKind FirstKind, TKind SecondKind, TKind& Kind, int32_t& Line) {
    // Worked cases: first fails at 30 and second at 40 gives FirstKind at 30; both at 40 gives
    // SecondKind at 40; first OK and second at 12 gives SecondKind at 12.
    if (FirstOK && SecondOK) {
        Kind = None;
        Line = 0;
    } else if (SecondOK || (!FirstOK && LineBelow(FirstLine, SecondLine))) {
        Kind = FirstKind;
        Line = FirstLine;
    } else {
        Kind = SecondKind;
        Line = SecondLine;
    }
}

} // namespace

// ---- start and resume points ----

void TCNCStartResumePoints::AddPoint(int32_t Line, int32_t BlockId) {
    TSmartLockGuard lock(FLock);
    FPoints.push_back({Line, BlockId});
}

void TCNCStartResumePoints::Assign(const TCNCStartResumePoints& Source) {
    TSmartLockGuard own(FLock);
    TSmartLockGuard source(Source.FLock);
    if (&Source != this)
        FPoints = Source.FPoints;
}

void TCNCStartResumePoints::Clear() {
    TSmartLockGuard lock(FLock);
    FPoints.clear();
}

int32_t TCNCStartResumePoints::Count() const {
    TSmartLockGuard lock(FLock);
    return int32_t(FPoints.size());
}

TCNCStartResumePoint TCNCStartResumePoints::GetPoint(int32_t Index) const {
    TSmartLockGuard lock(FLock);
    if (Index < 0 || size_t(Index) >= FPoints.size())
        return TCNCStartResumePoint();
    return FPoints[size_t(Index)];
}

int32_t TCNCStartResumePoints::GetCurrentPointIndexFromBlockId(int32_t BlockId) const {
    TSmartLockGuard lock(FLock);
    // Scans from the end, so the answer is the last point in list order whose BlockId is at most
    // BlockId. For BlockIds 10, 20, 30, a BlockId of 25 gives index 1, and 5 gives -1.
    for (size_t i = FPoints.size(); i-- > 0;)
        if (FPoints[i].BlockId <= BlockId)
            return int32_t(i);
    return -1;
}

std::vector<int32_t> TCNCStartResumePoints::Lines() const {
    TSmartLockGuard lock(FLock);
    std::vector<int32_t> lines;
    lines.reserve(FPoints.size());
    for (const TCNCStartResumePoint& p : FPoints)
        lines.push_back(p.Line);
    return lines;
}

TCNCStartResumePointDynArray TCNCStartResumePoints::Points() const {
    TSmartLockGuard lock(FLock);
    // Hands back a copy made under the lock, so the caller can iterate without holding it.
    return FPoints;
}

// ---- tool path statistics ----

TCNCOffendingLine FirstOffendingLine(const std::vector<int32_t>& Lines, const QString& AxisLetters) {
    TCNCOffendingLine result;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const int32_t v = Lines[i];
        const QChar letter = AxisLetters.at(qsizetype(i));
        // A nonzero line below the one held so far restarts the axis list.
        if (v != 0 && (result.Line == 0 || LineBelow(v, result.Line))) {
            if (v != result.Line)
                result.Axes.clear();
            result.Line = v;
        }
        // A letter is added once, so the min and max crossings of one axis on the same line name
        // it only once.
        if (v != 0 && v == result.Line && !result.Axes.contains(letter)) {
            if (!result.Axes.isEmpty())
                result.Axes += QLatin1Char('/');
            result.Axes += letter;
        }
    }
    return result;
}

void TCNCToolPathInfo::Init() {
    *this = TCNCToolPathInfo();
    ToolInfosInit();
}

void TCNCToolPathInfo::ToolInfosInit() {
    ToolInfos.clear();
    ToolInfosCount = 0;
}

void TCNCToolPathInfo::ToolInfosAdd(const TCNCToolInfo& Info) {
    ToolInfos.push_back(Info);
    ToolInfosCount = int32_t(ToolInfos.size());
}

bool TCNCToolPathInfo::UpdateInfoFields(TCNCInterpolatorHandle Handle, TCNCToolPathInfoFields Fields) {
    // ClearAll resets the info even when Handle is null, so a caller can clear without an
    // instance.
    if (HasToolPathInfoField(Fields, tpif_ClearAll))
        Init();
    if (!Handle)
        return false;
    // Groups run in order. When one fails the method returns false, so earlier groups stay updated
    // and later ones keep their old values.
    if (HasToolPathInfoField(Fields, tpif_ToolPathDistances) && !UpdateToolPathDistances(Handle))
        return false;
    if (HasToolPathInfoField(Fields, tpif_DynamicBlocks))
        DynamicBlocks = CompilerGetExternalDataCmdCount();
    if ((HasToolPathInfoField(Fields, tpif_TCP) || HasToolPathInfoField(Fields, tpif_Joints)) &&
        !UpdateReachedMaximum(Handle, Fields))
        return false;
    if (HasToolPathInfoField(Fields, tpif_Trespassed)) {
        TCNCAxesTrespassed maxFeed, minFeed, maxFast, minFast;
        // A nonzero library return counts as failure, and the stored records stay as they were.
        if (InterpolatorGetTrespassedBoundsInfo(Handle, maxFeed, minFeed, maxFast, minFast) != 0)
            return false;
        LineMaxTrespassedFeed = maxFeed;
        LineMinTrespassedFeed = minFeed;
        LineMaxTrespassedFast = maxFast;
        LineMinTrespassedFast = minFast;
        EvaluateBounds();
    }
    if (HasToolPathInfoField(Fields, tpif_TrespassedDyanmics)) {
        TCNCAxesTrespassed lineSpeed, lineAcc;
        TCNCAxesData speed, acc;
        if (InterpolatorGetTrespassedDynamicsInfo(Handle, lineSpeed, speed, lineAcc, acc) != 0)
            return false;
        LineSpeedTrespassed = lineSpeed;
        ReachedSpeed = speed;
        LineAccTrespassed = lineAcc;
        ReachedAcc = acc;
        EvaluateDynamics();
    }
    return true;
}

bool TCNCToolPathInfo::UpdateToolPathDistances(TCNCInterpolatorHandle Handle) {
    auto clear = [this] {
        PathDistanceFast = 0;
        PathDistanceFeed = 0;
        PathDistanceTotal = 0;
        ToolInfosInit();
    };
    // Cleared first, so the totals and the tool list are rebuilt from scratch on every call.
    clear();
    try {
        // Summed wide: ten thousand tools of micrometres.
        long double sumFeed = 0, sumFast = 0;
        // The bound is inclusive, so MaxTools + 1 tools are queried. A tool whose query fails is
        // skipped and adds nothing to the totals.
        for (int32_t tool = 0; tool <= TNGCTools::MaxTools; ++tool) {
            double feed = 0, fast = 0;
            if (InterpolatorGetToolPathLength(Handle, tool, feed, fast) != 0)
                continue;
            // The totals include tools at or under the epsilon; only the tool listing leaves them
            // out.
            sumFeed += feed;
            sumFast += fast;
            if (std::abs(feed + fast) > ToolPathEpsilon) {
                TCNCToolInfo info;
                info.ID = tool;
                info.PathDistanceFast = fast / LibraryUnits;
                info.PathDistanceFeed = feed / LibraryUnits;
                info.PathDistanceTotal = (feed + fast) / LibraryUnits;
                ToolInfosAdd(info);
            }
        }
        PathDistanceFast = double(sumFast / LibraryUnits);
        PathDistanceFeed = double(sumFeed / LibraryUnits);
        PathDistanceTotal = double((sumFeed + sumFast) / LibraryUnits);
        return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "UpdateInfoFields distances:" << CurrentExceptionText();
        clear();
        return false;
    }
}

bool TCNCToolPathInfo::UpdateReachedMaximum(TCNCInterpolatorHandle Handle, TCNCToolPathInfoFields Fields) {
    const bool tcp = HasToolPathInfoField(Fields, tpif_TCP);
    // The velocity maxima are updated only when the TCP group is asked for too.
    const bool velocities = tcp && HasToolPathInfoField(Fields, tpif_MaxTCPVelocityFastFeed);
    if (tcp) {
        // Reset before the query, so a failing query leaves the TCP records and velocities cleared
        // while the joint records keep their old values.
        for (TCNCCartesianData* d : {&MaxTCPPositionFast, &MinTCPPositionFast, &LenTCPPositionFast,
                                     &MaxTCPPositionFeed, &MinTCPPositionFeed, &LenTCPPositionFeed})
            d->Init();
    }
    if (velocities) {
        MaxTCPVelocityFast = 0;
        MaxTCPVelocityFeed = 0;
    }

    TCNCAxesData maxFeed, minFeed, velocity, acceleration, maxFast, minFast;
    TCNCCartesianData tcpMaxFeed, tcpMinFeed, tcpMaxFast, tcpMinFast;
    double tcpVelocityFeed = 0, tcpVelocityFast = 0;
    if (InterpolatorGetReachedMaximum(Handle, maxFeed, minFeed, velocity, acceleration, maxFast, minFast,
                                      tcpMaxFeed, tcpMinFeed, tcpVelocityFeed, tcpMaxFast, tcpMinFast,
                                      tcpVelocityFast) != 0)
        return false;

    if (tcp) {
        Scale(tcpMaxFast, MaxTCPPositionFast);
        Scale(tcpMinFast, MinTCPPositionFast);
        Span(MaxTCPPositionFast, MinTCPPositionFast, LenTCPPositionFast);
        Scale(tcpMaxFeed, MaxTCPPositionFeed);
        Scale(tcpMinFeed, MinTCPPositionFeed);
        Span(MaxTCPPositionFeed, MinTCPPositionFeed, LenTCPPositionFeed);
        if (velocities) {
            MaxTCPVelocityFast = tcpVelocityFast;
            MaxTCPVelocityFeed = tcpVelocityFeed;
        }
    }
    if (HasToolPathInfoField(Fields, tpif_Joints)) {
        Scale(maxFast, MaxJointsPositionFast);
        Scale(minFast, MinJointsPositionFast);
        Span(MaxJointsPositionFast, MinJointsPositionFast, LenJointsPositionFast);
        Scale(maxFeed, MaxJointsPositionFeed);
        Scale(minFeed, MinJointsPositionFeed);
        Span(MaxJointsPositionFeed, MinJointsPositionFeed, LenJointsPositionFeed);
        // The joint velocity is stored as the library gives it; the positions and the acceleration
        // are divided by LibraryUnits.
        MaxJointsVelocitiy = velocity;
        Scale(acceleration, MaxJointsAcceleration);
    }
    return true;
}

void TCNCToolPathInfo::EvaluateBounds() {
    // Candidates lists the six min entries and then the six max entries, so the letters repeat to
    // match.
    const QString letters = AxesLetters + AxesLetters;

    const TCNCOffendingLine fast =
        FirstOffendingLine(Candidates(LineMinTrespassedFast, &LineMaxTrespassedFast), letters);
    FastExtentsOK = fast.Line == 0;
    FastOutOfBoundsAtLine = fast.Line;
    FastOutOfBoundsAtAxis = fast.Axes;

    const TCNCOffendingLine feed =
        FirstOffendingLine(Candidates(LineMinTrespassedFeed, &LineMaxTrespassedFeed), letters);
    FeedExtentsOK = feed.Line == 0;
    FeedOutOfBoundsAtLine = feed.Line;
    FeedOutOfBoundsAtAxis = feed.Axes;

    // Fast is passed first, so when fast and feed fail on the same line, Feed is reported.
    FirstFailure(FastExtentsOK, FastOutOfBoundsAtLine, FeedExtentsOK, FeedOutOfBoundsAtLine, aoob_None,
                 aoob_Fast, aoob_Feed, AxisOutOfBounds, AxisOutOfBoundsAtLine);
}

void TCNCToolPathInfo::EvaluateDynamics() {
    // A limit that holds sets only its flag: its line and axes keep what they held.
    const TCNCOffendingLine speed = FirstOffendingLine(Candidates(LineSpeedTrespassed), AxesLetters);
    ReachedSpeedOK = speed.Line == 0;
    if (!ReachedSpeedOK) {
        ReachedSpeedOutOfDynamicsAtLine = speed.Line;
        ReachedSpeedOutOfDynamicsAtAxis = speed.Axes;
    }
    const TCNCOffendingLine acc = FirstOffendingLine(Candidates(LineAccTrespassed), AxesLetters);
    ReachedAccOK = acc.Line == 0;
    if (!ReachedAccOK) {
        ReachedAccOutOfDynamicsAtLine = acc.Line;
        ReachedAccOutOfDynamicsAtAxis = acc.Axes;
    }
    // Speed is passed first, so a tie reports acceleration. The stale line of a check that holds
    // is never read, because FirstFailure takes only the line of a failing check.
    FirstFailure(ReachedSpeedOK, ReachedSpeedOutOfDynamicsAtLine, ReachedAccOK, ReachedAccOutOfDynamicsAtLine,
                 aood_None, aood_Speed, aood_Acceleration, AxisOutOfDynamics, AxisOutOfDynamicsAtLine);
}

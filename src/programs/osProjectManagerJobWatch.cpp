// The running job's link, seen from the compile thread: a block stream the board waits
// on in vain ends the job with a message (the booking then keeps its resume data), and
// a job that the link took with it is told to the operator. A lost link is judged
// when it is back: a job that went on or finished meanwhile leaves a warning in the
// log, not a message.

#include "osClock.h"
#include "osCompilerMessages.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osProgramsLog.h"
#include "osProjectManager.h"
#include "osTargetKavroAccess.h"

namespace {

bool IsJobState(TStateMachine State) {
    return State == smRun || State == smPause || State == smRetract;
}

} // namespace

void TProjectManager::TransferStreamStalled(int32_t AskedBlock) {
    // Polling thread: the compile thread acts on its next pass.
    FStreamStalledBlock = AskedBlock;
    FStreamStalled = true;
    WakeCompileRuntimeThread();
}

void TProjectManager::WatchJobLink() {
    const int64_t now = MonotonicMilliseconds();
    // A board whose answer is missing leaves the link "connected" while the polling
    // stands still; the program's retry may hide it, the board's own time-out not.
    TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
    const uint32_t rounds = access ? access->ValuesUpdateCounter() : 0;
    if (rounds != FJobLastRounds) {
        FJobLastRounds = rounds;
        FJobRoundsAt = now;
    }
    const bool valid = FRuntimeValid && now - FJobRoundsAt < JobLinkSilenceMs;
    const bool running = valid && IsJobState(FRuntimeMonitor->StateMachine());
    // A stall reported while the link is down waits for a pass that sees the board.
    if (valid && FStreamStalled.exchange(false) && running) {
        qCWarning(lcPrograms).noquote()
            << QStringLiteral("TProjectManager: block %1 cannot reach the board; the job is stopped")
                   .arg(FStreamStalledBlock.load());
        DoCompileError(603);
        FCNCManager->RuntimeJobStop();
        // The operator knows why this job ends: a link lost while it stops is not its loss.
        FJobStoppedForStall = true;
    }

    if (valid) {
        if (FJobLinkLost) {
            if (FJobLinkBackAt == 0)
                FJobLinkBackAt = now;
            // Seen before the booking of this pass clears it.
            const int32_t end = FRuntimeMonitor->JobExecutionState();
            if (end == JobFinished || end == JobStopped)
                FJobLinkLostEnd = end;
            // The round that was under way when the link went ends with the state read
            // before it went: the board's own end is seen only in a round begun after.
            if (rounds - FJobLinkLostRounds < 2) {
                ++FJobWatchPasses;
                return;
            }
            JudgeJobAfterLinkLoss(running);
        }
        if (!running)
            FJobStoppedForStall = false;
        FJobSeenRunning = running && !FJobStoppedForStall;
        ++FJobWatchPasses;
        return;
    }
    if (FJobSeenRunning) {
        FJobSeenRunning = false;
        FJobSilentSince = FJobRoundsAt;
        FJobLinkLostAt = now;
        FJobLinkBackAt = 0;
        FJobLinkLostEnd = 0;
        FJobLinkLostRounds = rounds;
        FJobLinkLost = true;
        qCWarning(lcPrograms) << "TProjectManager: the link to the board went while a job ran";
    }
    if (FJobLinkLost)
        FJobSilentUntil = now;
    ++FJobWatchPasses;
}

void TProjectManager::JudgeJobAfterLinkLoss(bool Running) {
    FJobLinkLost = false;
    const QString silence = QStringLiteral("TProjectManager: the board did not answer for %1 ms")
                                .arg(FJobLinkBackAt - FJobSilentSince);
    if (Running) {
        qCWarning(lcPrograms).noquote() << silence + QStringLiteral("; the job goes on");
        return;
    }
    if (FJobLinkLostEnd == JobFinished) {
        qCWarning(lcPrograms).noquote() << silence + QStringLiteral("; the job finished meanwhile");
        return;
    }
    // The board ended the job on its own while it had no link (its link time-out, a
    // restart); a stop is booked with its resume data.
    qCWarning(lcPrograms).noquote() << silence + QStringLiteral(" and the job ended meanwhile");
    if (FJobSilentUntil - FJobLinkLostAt >= JobLinkLostNoticeMs)
        DoCompileError(605);
    DoCompileError(604);
}

// Task dialogs from any thread: the test seam, the hand-over of worker dialogs and the
// presenter hook (the window itself is the UI kit's: tests/uikit/test_task_dialog_box).

#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osMainThread.h"
#include "ZcDialogSeam.h"
#include "ZcLogCapture.h"
#include "ZcTestEnv.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kPatienceMs = 60000; // only a safety net against a hang, never a measure

const QStringList kContinueAbort{QStringLiteral("Continue"), QStringLiteral("Abort")};

// ---- the seam ---------------------------------------------------------------------

TEST(DialogSeam, SafetyNetIsInstalledBeforeTheTests) {
    // Even outside any TDialogSeam an answerer is installed, so a dialog a test did not expect
    // never waits for a tap.
    EXPECT_TRUE(HasDialogAnswerer());
}

TEST(DialogSeam, UnexpectedDialogFailsTheTest) {
    // With no seam, the safety-net answerer turns the dialog into a nonfatal failure that names
    // its kind and title.
    EXPECT_NONFATAL_FAILURE(ShowErrorMessage(QStringLiteral("Lost link"),
                                             QStringLiteral("Press OK button to continue"),
                                             QStringLiteral("Board gone"), QString()),
                            "Unexpected error dialog \"Lost link\"");
}

// Run inside EXPECT_NONFATAL_FAILURE: the seam fails a dialog whose title is not the one it
// expects next.
void AskWithTheWrongTitle() {
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Right title"));
    ShowErrorMessage(QStringLiteral("Wrong title"), QString(), QString(), QString());
}

// When the seam goes out of scope at the end of the helper, an expectation that no dialog used
// fails the test.
void ExpectAndNeverAsk() {
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Never shown"));
}

TEST(DialogSeam, WrongOrMissingDialogFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(AskWithTheWrongTitle(), "Expected a dialog titled \"Right title\"");
    EXPECT_NONFATAL_FAILURE(ExpectAndNeverAsk(), "Expected dialog never came (title \"Never shown\")");
}

TEST(Dialogs, ErrorDialogRequestCarriesItsTexts) {
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Important Message"));
    ShowErrorMessage(QStringLiteral("Important Message"),
                     QStringLiteral("Press OK button to continue application"), QStringLiteral("Port in use"),
                     QStringLiteral("Change it on the menu:\\n\\nMonitor"));
    // Asked holds each request the seam answered, in order.
    ASSERT_EQ(seam.Asked().size(), 1u);
    const TDialogRequest d = seam.Asked()[0];
    EXPECT_EQ(d.Kind, dlgkError);
    EXPECT_EQ(d.Instruction, QStringLiteral("Press OK button to continue application"));
    EXPECT_EQ(d.Content, QStringLiteral("Port in use"));
    // The literal backslash-n in the details text arrives as a real line break.
    EXPECT_EQ(d.Details, QStringLiteral("Change it on the menu:\n\nMonitor"));
    // An error dialog gets a single OK button and the error icon.
    EXPECT_EQ(d.Buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(d.Icon, int(tiError));
}

TEST(Dialogs, LineBreakSequenceBecomesALineBreakInEveryText) {
    // Only the two-character sequence backslash-n becomes a break; backslash-t stays as written.
    EXPECT_EQ(DialogDisplayText(QStringLiteral("a\\nb\\n\\nc")), QStringLiteral("a\nb\n\nc"));
    EXPECT_EQ(DialogDisplayText(QStringLiteral("no break \\t")), QStringLiteral("no break \\t"));

    zctest::TDialogSeam seam;
    // Expect with only an answer accepts any title.
    seam.Expect(100);
    ShowCustomMessage(QStringLiteral("T\\n1"), QStringLiteral("I\\n2"), QStringLiteral("C\\n3"),
                      QStringLiteral("D\\n4"), {QStringLiteral("B\\n5")}, tiInformation);
    ASSERT_EQ(seam.Asked().size(), 1u);
    const TDialogRequest d = seam.Asked()[0];
    EXPECT_EQ(d.Title, QStringLiteral("T\n1"));
    EXPECT_EQ(d.Instruction, QStringLiteral("I\n2"));
    EXPECT_EQ(d.Content, QStringLiteral("C\n3"));
    EXPECT_EQ(d.Details, QStringLiteral("D\n4"));
    EXPECT_EQ(d.Buttons, QStringList{QStringLiteral("B\n5")});
}

TEST(Dialogs, CustomDialogWithoutButtonsOffersOk) {
    zctest::TDialogSeam seam;
    seam.Expect(100);
    // An empty button list still offers OK, and its answer is 100, the first button's result.
    EXPECT_EQ(ShowCustomMessage(QStringLiteral("Check for Updates"),
                                QStringLiteral("Press OK button to continue"), QStringLiteral("Failed"),
                                QString(), {}, tiNotUsed),
              100);
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_EQ(seam.Asked()[0].Buttons, QStringList{QStringLiteral("OK")});
}

TEST(Dialogs, WorkerDialogIsAnsweredThroughTheSeam) {
    zctest::TDialogSeam seam;
    seam.Expect(101, QStringLiteral("Connection already active"));
    // The seam answers in the order of its expectations: 101 for the first dialog (Abort, the
    // second button) and 100 for the second dialog.
    seam.Expect(100, QStringLiteral("Worker error"));
    std::atomic<int> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = ShowCustomMessage(
            QStringLiteral("Connection already active"), QStringLiteral("Select desired option:"),
            QStringLiteral("Found an already active connection."),
            QStringLiteral("Continue: close it.\\nAbort: stop."), kContinueAbort, tiQuestion);
        ShowErrorMessage(QStringLiteral("Worker error"), QStringLiteral("Press OK button to continue"),
                         QStringLiteral("Download failed"), QString());
        done = true;
    });
    // The answerer runs on the main thread, as the next test checks, so the main thread waits here
    // with WaitUntil before joining. kPatienceMs only bounds a hang.
    ASSERT_TRUE(zctest::WaitUntil([&] { return done.load(); }, kPatienceMs));
    worker.join();
    EXPECT_EQ(result.load(), 101);
    const std::vector<TDialogRequest> asked = seam.Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Kind, dlgkCustom);
    EXPECT_EQ(asked[0].Buttons, kContinueAbort);
    EXPECT_EQ(asked[0].Icon, int(tiQuestion));
    EXPECT_EQ(asked[0].Details, QStringLiteral("Continue: close it.\nAbort: stop."));
    EXPECT_EQ(asked[1].Kind, dlgkError);
    EXPECT_EQ(asked[1].Content, QStringLiteral("Download failed"));
}

TEST(Dialogs, ConcurrentWorkerDialogsAreServedOneByOneWithTheirOwnAnswers) {
    constexpr int kWorkers = 6;
    std::atomic<int> inAnswer{0};
    std::atomic<int> overlapped{0};
    std::atomic<int> offMain{0};
    // The answerer counts calls that overlap and calls made off the main thread. It returns the
    // first button's result plus the worker number, so each worker can check that it got its own
    // answer.
    TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogRequest& request) {
        if (++inAnswer > 1)
            ++overlapped;
        if (!IsMainThread())
            ++offMain;
        // "Worker 3" loses its "Worker " prefix, leaving "3", which gives 3.
        const int worker = request.Title.mid(QStringLiteral("Worker ").size()).toInt();
        --inAnswer;
        return TaskDialogFirstButtonResult + worker;
    });
    std::vector<int> results(kWorkers, 0);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            QStringList buttons;
            for (int b = 0; b < kWorkers; ++b)
                buttons << QStringLiteral("Button %1").arg(b);
            results[w] = ShowCustomMessage(QStringLiteral("Worker %1").arg(w), QString(), QString(),
                                           QString(), buttons, tiQuestion);
            ++finished;
        });
    }
    const bool allDone = zctest::WaitUntil([&] { return finished.load() == kWorkers; }, kPatienceMs);
    for (auto& t : workers)
        t.join();
    // Restored before any ASSERT, because a failing ASSERT returns from the test and would leave
    // this answerer in place for later tests.
    SetDialogAnswerer(previous);
    ASSERT_TRUE(allDone);
    // No overlap means the six requests were answered one at a time. No off-main call means every
    // answer ran on the main thread.
    EXPECT_EQ(overlapped.load(), 0);
    EXPECT_EQ(offMain.load(), 0);
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_EQ(results[w], TaskDialogFirstButtonResult + w);
}

TEST(Dialogs, ExceptionInsideTheDialogReachesTheWorker) {
    // The answerer throws through RaiseAbortMessage, so its int result is never produced.
    TDialogAnswerer previous = SetDialogAnswerer(
        [](const TDialogRequest&) -> int { RaiseAbortMessage(QStringLiteral("no screen")); });
    std::atomic<bool> done{false};
    QString caught;
    std::thread worker([&] {
        try {
            ShowCustomMessage(QStringLiteral("Q"), QString(), QString(), QString(), kContinueAbort,
                              tiQuestion);
        } catch (const EAbortMessage& e) {
            // The EAbortMessage raised while answering is raised again in the worker's
            // ShowCustomMessage call, with its message intact.
            caught = e.Message();
        }
        done = true;
    });
    const bool finished = zctest::WaitUntil([&] { return done.load(); }, kPatienceMs);
    worker.join();
    SetDialogAnswerer(previous);
    ASSERT_TRUE(finished);
    EXPECT_EQ(caught, QStringLiteral("no screen"));
}

// ---- the presenter ----------------------------------------------------------------

TEST(DialogPresenter, ShowsWhatNoAnswererTakes) {
    zctest::TRealDialogs real; // no answerer
    std::vector<TDialogRequest> presented;
    // The presenter answers the first button's result plus one, which is the 101 checked below.
    TDialogPresenter previous = SetDialogPresenter([&](const TDialogRequest& request) {
        presented.push_back(request);
        return TaskDialogFirstButtonResult + 1;
    });
    const int answer = ShowCustomMessage(QStringLiteral("Q"), QStringLiteral("I"), QString(), QString(),
                                         kContinueAbort, tiQuestion);
    {
        // An installed answerer still comes first.
        zctest::TDialogSeam seam;
        seam.Expect(100);
        // The seam answers this dialog, so the presenter sees only the first one.
        ShowErrorMessage(QStringLiteral("Seam"), QString(), QString(), QString());
    }
    SetDialogPresenter(previous);
    EXPECT_EQ(answer, 101);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].Title, QStringLiteral("Q"));
    EXPECT_EQ(presented[0].Buttons, kContinueAbort);
}

TEST(DialogPresenter, WithoutPresenterOrAnswererADialogIsLoggedAndCancelled) {
    zctest::TRealDialogs real;
    // With no presenter and no answerer, each dialog is logged as a zc.core warning and answered
    // TaskDialogCancelled, on the worker and on the main thread alike.
    TDialogPresenter previous = SetDialogPresenter(nullptr);
    TZcLogCapture log;
    std::atomic<int> fromWorker{0};
    std::thread worker([&] {
        fromWorker = ShowCustomMessage(QStringLiteral("Worker question"), QString(), QString(), QString(),
                                       kContinueAbort, tiQuestion);
    });
    // The wait ends only once fromWorker leaves its starting 0, which needs TaskDialogCancelled to
    // differ from 0.
    ASSERT_TRUE(zctest::WaitUntil([&] { return fromWorker.load() != 0; }, kPatienceMs));
    worker.join();
    const int fromMain =
        ShowCustomMessage(QStringLiteral("Main question"), QStringLiteral("Select desired option:"),
                          QStringLiteral("Continue?"), QString(), kContinueAbort, tiQuestion);
    ShowErrorMessage(QStringLiteral("Lost link"), QStringLiteral("Press OK button to continue"),
                     QStringLiteral("Board gone"), QString());
    SetDialogPresenter(previous);
    EXPECT_EQ(fromWorker.load(), TaskDialogCancelled);
    EXPECT_EQ(fromMain, TaskDialogCancelled);
    const std::vector<TZcLogLine> lines = log.Of(QStringLiteral("zc.core"), QtWarningMsg);
    // One warning per dialog. The worker's comes first, since the main thread asked only after the
    // worker had finished.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].Text.contains(QStringLiteral("Worker question")));
    // The logged line joins the title, instruction and content with " / ".
    EXPECT_TRUE(lines[1].Text.contains(QStringLiteral("Main question / Select desired option: / Continue?")))
        << lines[1].Text.toStdString();
    EXPECT_TRUE(lines[2].Text.contains(QStringLiteral("Lost link")));
}

// A stop by signal: nobody is asked to tap anything (the presenter stays unused) while
// an installed answerer still answers; each dialog is logged as a warning with its texts
// and reported to the observer.
TEST(DialogPresenter, WhileUnattendedNoDialogWaitsForTheOperator) {
    zctest::TRealDialogs real; // no answerer
    QStringList presented;
    TDialogPresenter previous = SetDialogPresenter([&](const TDialogRequest& request) {
        presented << request.Title;
        return TaskDialogFirstButtonResult;
    });
    QStringList observed;
    TDialogObserver previousObserver =
        SetDialogObserver([&](const TDialogRequest& request, const QString& answer) {
            observed << request.Title + "=" + answer;
        });
    TZcLogCapture log;
    // While unattended the presenter is skipped, but the seam's answerer still answers. The
    // question returns TaskDialogCancelled, and the error dialog is reported as answered OK.
    SetDialogsUnattended(true);
    ShowErrorMessage(QStringLiteral("Settings not saved"), QStringLiteral("Press OK button to continue"),
                     QStringLiteral("The program settings could not be saved to /m/zelvanecnc1.xml."),
                     QStringLiteral("The disk may be full or write-protected."));
    const int question = ShowCustomMessage(QStringLiteral("Question"), QString(), QStringLiteral("Continue?"),
                                           QString(), kContinueAbort, tiQuestion);
    int seamAnswer = 0;
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("Seam"));
        seamAnswer = ShowCustomMessage(QStringLiteral("Seam"), QString(), QString(), QString(),
                                       kContinueAbort, tiQuestion);
    }
    // After this the presenter is used again, so "Attended" is the only title it records.
    SetDialogsUnattended(false);
    ShowCustomMessage(QStringLiteral("Attended"), QString(), QString(), QString(), kContinueAbort,
                      tiQuestion);
    SetDialogObserver(previousObserver);
    SetDialogPresenter(previous);

    EXPECT_EQ(presented, QStringList{QStringLiteral("Attended")});
    EXPECT_EQ(question, TaskDialogCancelled);
    EXPECT_EQ(seamAnswer, TaskDialogFirstButtonResult + 1);
    // The observer gets the caption of the chosen button: Abort for the seam's 101, Continue for
    // the presenter's first-button answer, and "-" for the cancelled question.
    EXPECT_EQ(observed, (QStringList{QStringLiteral("Settings not saved=OK"), QStringLiteral("Question=-"),
                                     QStringLiteral("Seam=Abort"), QStringLiteral("Attended=Continue")}));
    const std::vector<TZcLogLine> lines = log.Of(QStringLiteral("zc.core"), QtWarningMsg);
    // Only the first two warnings, those of the unattended error and question, are checked for
    // their texts and the stopping marker.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[0].Text.contains(QStringLiteral(
        "Settings not saved / Press OK button to continue / The program settings could not be saved to "
        "/m/zelvanecnc1.xml. / The disk may be full or write-protected.")))
        << lines[0].Text.toStdString();
    EXPECT_TRUE(lines[1].Text.contains(QStringLiteral("Question")));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(lines[i].Text.endsWith(QStringLiteral("(not shown: the program is stopping)")))
            << lines[i].Text.toStdString();
}

// ---- the choosers --------------------------------------------------------------

TEST(DialogChoosers, EachAnswerIsReportedAsADialogs) {
    QStringList seen;
    TDialogObserver previousObserver =
        SetDialogObserver([&](const TDialogRequest& Request, const QString& Answer) {
            seen << Request.Title + QLatin1Char('|') + Request.Content + QLatin1Char('|') + Answer;
        });
    bool choose = true;
    // Each answerer fills in its result and returns choose, so one flag drives both the chosen and
    // the cancelled rounds.
    TFolderRequester folders = SetFolderAnswerer([&](const QString&, const QString&, QString& Folder) {
        Folder = QStringLiteral("/data/macros");
        return choose;
    });
    TFileNameRequester files = SetFileNameAnswerer([&](const TFileNameRequest&, QString& FileName) {
        FileName = QStringLiteral("/data/theme.zth");
        return choose;
    });
    TFileNamesRequester several = SetFileNamesAnswerer([&](const TFileNameRequest&, QStringList& FileNames) {
        FileNames = {QStringLiteral("/vm/a.stl"), QStringLiteral("/vm/b.stl")};
        return choose;
    });
    TColorRequester colours = SetColorAnswerer([&](const QString&, int32_t& Color) {
        // 0x00332211 is reported as #112233 and 0x000000FF as #ff0000, so the lowest byte is red.
        Color = 0x00332211;
        return choose;
    });
    TFileNameRequest request;
    request.Title = QStringLiteral("Theme Load");
    request.Start = QStringLiteral("/data");
    // In the chosen round the observer gets the results. In the cancelled round it gets "-", while
    // the title and start folder or colour are still reported.
    for (bool answer : {true, false}) {
        choose = answer;
        QString folder, file;
        QStringList names;
        int32_t colour = 0x000000FF;
        EXPECT_EQ(RequestFolder(QStringLiteral("Select User Macro Path"), QStringLiteral("/data"), folder),
                  answer);
        EXPECT_EQ(RequestFileName(request, file), answer);
        // Several chosen names are reported to the observer joined by "; ".
        EXPECT_EQ(RequestFileNames(request, names), answer);
        EXPECT_EQ(RequestColor(QStringLiteral("Color"), colour), answer);
        // A cancelled chooser leaves what the caller holds.
        EXPECT_EQ(folder.isEmpty(), !answer);
        EXPECT_EQ(file.isEmpty(), !answer);
        EXPECT_EQ(names.isEmpty(), !answer);
        EXPECT_EQ(colour, answer ? 0x00332211 : 0x000000FF);
    }
    // Every answerer and the observer are put back as they were before the checks, so later tests
    // see none of these.
    SetFolderAnswerer(folders);
    SetFileNameAnswerer(files);
    SetFileNamesAnswerer(several);
    SetColorAnswerer(colours);
    SetDialogObserver(previousObserver);
    EXPECT_EQ(seen, (QStringList{
                        QStringLiteral("Select User Macro Path|/data|/data/macros"),
                        QStringLiteral("Theme Load|/data|/data/theme.zth"),
                        QStringLiteral("Theme Load|/data|/vm/a.stl; /vm/b.stl"),
                        QStringLiteral("Color|#ff0000|#112233"),
                        QStringLiteral("Select User Macro Path|/data|-"),
                        QStringLiteral("Theme Load|/data|-"),
                        QStringLiteral("Theme Load|/data|-"),
                        QStringLiteral("Color|#ff0000|-"),
                    }));
}

} // namespace

/*
 * Connects tests to the program's dialog answerer and presenter hooks. Each guard swaps a hook in
 * its constructor and puts the saved one back in its destructor, so nested guards must end in
 * reverse order of creation or the wrong hook comes back. TDialogSeam's lambda forwards to Answer,
 * which takes the next expectation under FLock and reports any mismatch through gtest after the
 * lock is released.
 */
#include "ZcDialogSeam.h"

#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Renders a request as one line for failure messages, such as error dialog "T" / "I" / "C". Any
// Kind other than dlgkError is called custom, and Details is added only when it is not empty.
std::string Describe(const TDialogRequest& request) {
    QString text = QStringLiteral("%1 dialog \"%2\" / \"%3\" / \"%4\"")
                       .arg(request.Kind == dlgkError ? QStringLiteral("error") : QStringLiteral("custom"),
                            request.Title, request.Instruction, request.Content);
    if (!request.Details.isEmpty())
        text += QStringLiteral(" / details \"%1\"").arg(request.Details);
    return text.toStdString();
}

int StrictAnswer(const TDialogRequest& request) {
    ADD_FAILURE() << "Unexpected " << Describe(request) << " (answered as cancelled)";
    return TaskDialogCancelled;
}

} // namespace

namespace zctest {

TDialogSeam::TDialogSeam() {
    // The lambda captures this, so the seam must stay installed no longer than it lives; the
    // destructor removes it.
    FPrevious = SetDialogAnswerer([this](const TDialogRequest& request) { return Answer(request); });
}

TDialogSeam::~TDialogSeam() {
    // Restores the answerer before reporting leftovers, so no dialog can reach a seam that is
    // being destroyed.
    SetDialogAnswerer(FPrevious);
    std::lock_guard<std::mutex> guard(FLock);
    for (const TExpected& expected : FExpected)
        ADD_FAILURE() << "Expected dialog never came"
                      << (expected.Title.isEmpty() ? std::string()
                                                   : " (title \"" + expected.Title.toStdString() + "\")");
}

void TDialogSeam::Expect(int answer, const QString& title) {
    std::lock_guard<std::mutex> guard(FLock);
    FExpected.push_back({answer, title});
}

std::vector<TDialogRequest> TDialogSeam::Asked() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FAsked;
}

int TDialogSeam::Pending() const {
    std::lock_guard<std::mutex> guard(FLock);
    return int(FExpected.size());
}

int TDialogSeam::Answer(const TDialogRequest& request) {
    TExpected expected{TaskDialogCancelled, QString()};
    bool known = false;
    {
        std::lock_guard<std::mutex> guard(FLock);
        FAsked.push_back(request);
        // Expectations are consumed strictly first in, first out, and the request is recorded in
        // FAsked even when it turns out unexpected or mismatched.
        if (!FExpected.empty()) {
            expected = FExpected.front();
            FExpected.pop_front();
            known = true;
        }
    }
    if (!known) {
        ADD_FAILURE() << "Unexpected " << Describe(request) << " (answered as cancelled)";
        return TaskDialogCancelled;
    }
    // An empty expected title accepts any dialog. A wrong title still receives the queued answer
    // after the failure is added.
    if (!expected.Title.isEmpty() && expected.Title != request.Title)
        ADD_FAILURE() << "Expected a dialog titled \"" << expected.Title.toStdString() << "\", got "
                      << Describe(request);
    return expected.Answer;
}

TRealDialogs::TRealDialogs() {
    FPrevious = SetDialogAnswerer(nullptr);
}

TRealDialogs::~TRealDialogs() {
    SetDialogAnswerer(FPrevious);
}

TNobodyAtTheScreen::TNobodyAtTheScreen(TDialogPresenter Screen)
    : FAnswerer(SetDialogAnswerer(nullptr)), FPresenter(SetDialogPresenter(std::move(Screen))) {}

TNobodyAtTheScreen::~TNobodyAtTheScreen() {
    SetDialogPresenter(FPresenter);
    SetDialogAnswerer(FAnswerer);
}

void InstallDialogSafetyNet() {
    // The flag turns later calls into no-ops, so a repeated call cannot replace an answerer that a
    // live seam has installed.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetDialogAnswerer(StrictAnswer);
}

} // namespace zctest

#pragma once
// The program the editor frame shows, as the frame sees it: its name and state, the
// machine's manager and the marks of the run. The project manager (a folder above the
// editor) implements it. Never owned through this interface.

#include <QString>

#include <cstdint>
#include <vector>

class ICNCManager;

class IGCodeEditorProject {
public:
    // The run's manager; null when there is none.
    virtual ICNCManager* CNCManager() const = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool Value) = 0;
    // The file name as the title strip shows it.
    virtual QString FileNameFormal() const = 0;
    // The lines of the start and resume points (1-based).
    virtual std::vector<int32_t> StartResumePointLines() const = 0;
    // A job compiled from the program runs (not an MDI line or a macro): its blocks are
    // lines of the editor, which marks and follows them.
    virtual bool RunFollowsProgramLines() const = 0;

protected:
    ~IGCodeEditorProject() = default;
};

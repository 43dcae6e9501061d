#pragma once
// The program the editor frame shows, as the frame sees it: its name and state and the
// marks of the run. The project manager (a folder above the editor) implements it; the
// frame only reads it (a change of the text reaches the program through the machine
// control). Never owned through this interface.

#include <QString>

#include <cstdint>
#include <vector>

class IGCodeEditorProject {
public:
    virtual bool Modified() const = 0;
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

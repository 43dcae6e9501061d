#pragma once
// The program editor as the manager, the information strip and the 3D tools see it.
// Never owned through this interface.

#include <QString>

class IGCodeEditor {
public:
    virtual QString GetText() const = 0;
    virtual void SetText(const QString& Value) = 0;
    // False when the editor holds two or more lines, whatever they contain; otherwise
    // true exactly when the text is empty.
    virtual bool GetIsEmpty() const = 0;

    // The emptiness rule every editor answers with.
    static bool TextIsEmpty(const QString& Text);

protected:
    ~IGCodeEditor() = default;
};

inline bool IGCodeEditor::TextIsEmpty(const QString& Text) {
    // Two or more lines means a line break: CR LF, LF or a lone CR.
    for (const QChar c : Text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return false;
    return Text.isEmpty();
}

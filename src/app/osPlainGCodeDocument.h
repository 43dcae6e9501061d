#pragma once
// The program text held as a plain document: the active editor of the run until the
// editor control takes its place.

#include "osIGCodeEditor.h"

#include <QString>

class TPlainGCodeDocument final : public IGCodeEditor {
public:
    QString GetText() const override { return FText; }
    void SetText(const QString& Value) override { FText = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(FText); }

private:
    QString FText;
};

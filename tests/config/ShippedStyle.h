#pragma once
// The program's UI style read from a style file the program ships, for the life of the
// object; the style before comes back afterwards.

#include "osUIStyleManager.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

class TShippedStyle {
public:
    explicit TShippedStyle(const char* File = "ui-dark.xml") : FSaved(std::move(UIStyleManager)) {
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        EXPECT_TRUE(UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/") + QLatin1String(File)))
            << File;
    }
    ~TShippedStyle() { UIStyleManager = std::move(FSaved); }
    TShippedStyle(const TShippedStyle&) = delete;
    TShippedStyle& operator=(const TShippedStyle&) = delete;

private:
    std::unique_ptr<TUIStyleManager> FSaved;
};

// The screen audit's checks on a small window of their own: a sound screen passes, and each
// fault planted in it is found on the control it was planted on, by the check it breaks.

#include "ZcScreenAudit.h"

#include "osAggButtons.h"
#include "osOwnColours.h"
#include "osSelfScrolling.h"
#include "osStyledWidgets.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using zctest::TScreenCheck;

// A 10 by 10 SVG square filled white. The sound screen adds it to its icon collection as "square",
// so the start button has an icon of its own to draw.
const QString kSquare = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" "
    "fill=\"#ffffff\"/></svg>");

// Sets the widget's own Window and WindowText colours and turns on autofill. The widget then
// paints its own background instead of showing its parent's, so the colour given here is what lies
// behind its text.
void Paint(QWidget* W, const char* Window, const char* Text) {
    QPalette p = W->palette();
    p.setColor(QPalette::Window, QColor(QLatin1String(Window)));
    p.setColor(QPalette::WindowText, QColor(QLatin1String(Text)));
    W->setPalette(p);
    W->setAutoFillBackground(true);
}

// A key that paints its caption itself, in a colour its palette does not tell.
class TPaintedKey : public QPushButton {
public:
    // The caption goes to QPushButton and the colour to the field. The palette keeps whatever it
    // had, so the two can disagree.
    TPaintedKey(const QString& Caption, QColor Text, QWidget* Parent)
        : QPushButton(Caption, Parent), text(Text) {}

protected:
    // Fills the whole key with one fixed colour and draws the caption in the field's colour, never
    // reading the palette. A check that went only by ButtonText would judge this key on colours it
    // never shows.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x35, 0x3a, 0x42));
        painter.setPen(text);
        // Qualified because the member `text` hides the inherited text() function; unqualified,
        // this would not name the caption.
        painter.drawText(rect(), Qt::AlignCenter, QPushButton::text());
    }

private:
    QColor text;
};

// A grid's delegate that paints its cells' texts itself, in a colour the grid's palette does
// not tell (as rich text drawn without the cell's palette is).
class TPaintedCells : public QStyledItemDelegate {
public:
    // The delegate is meant to be parented to its grid, as the planted and excused cases do, so
    // the grid owns it.
    TPaintedCells(QColor Text, QObject* Parent) : QStyledItemDelegate(Parent), text(Text) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        // The background follows the cell's palette Base, but the text below is drawn in the
        // delegate's own colour. Only the text can disagree with the palette.
        Painter->fillRect(Option.rect, Option.palette.color(QPalette::Base));
        Painter->setPen(text);
        Painter->drawText(Option.rect, Qt::AlignCenter, Index.data().toString());
    }

private:
    QColor text;
};

// A dark window as the program's pages are: a label, a touch button with caption and icon,
// a push button whose "&&" shows one ampersand, a blank bar slot, an edit whose value sits
// at its right end, a grid that scrolls and a scroll area whose lower button is reached by
// its scroll bar.
struct TSoundScreen {
    // Lays out a window in which no control overlaps another or leaves its parent. The label spans
    // y 10 to 40, the buttons 50 to 150, the push button and edit 160 to 200, the grid x 420 to
    // 720, and the scroll area y 220 to 370. The planted faults move one of these across another.
    TSoundScreen() {
        // Must be added before the button names "square" below, or the button's icon would be
        // missing from the collection; that is itself a planted Blank fault.
        icons.Add(QStringLiteral("square"), kSquare);
        window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        // 900 by 600 pixels. A button moved to x 800 with its width of 188 crosses the right edge,
        // which is the OutOfView case.
        window->setGeometry(0, 0, 900, 600);
        Paint(window.get(), "#252525", "#ffffff");

        label = new QLabel(QStringLiteral("FEED OVERRIDE"), window.get());
        label->setObjectName(QStringLiteral("FeedLabel"));
        label->setGeometry(10, 10, 200, 30);

        button = new TAggButton(window.get());
        button->setObjectName(QStringLiteral("StartButton"));
        button->setGeometry(10, 50, 188, 100);
        // The button body colour. The low-contrast plant later sets the caption to a nearby shade
        // of this, against the white caption given here.
        button->SetButtonColor(0x803000);
        button->SetCaptionEnabledColor(0xFFFFFF);
        button->SetImageCollection(&icons);
        button->SetImageEnabledName(QStringLiteral("square"));
        button->SetCaptionPosition(tatpBottom);
        button->setText(QStringLiteral("START"));
        // The empty handler gives clicked a receiver. The slot below has none and passes blank,
        // while this button emptied of caption and icon is found Blank unless it is also disabled.
        QObject::connect(button, &QAbstractButton::clicked, [] {});

        // Same size and colour as the start button, but with no caption, icon or handler: the
        // blank slot of a bar that the sound screen must pass with.
        slot = new TAggButton(window.get());
        slot->setObjectName(QStringLiteral("EmptySlot"));
        slot->setGeometry(210, 50, 188, 100);
        slot->SetButtonColor(0x803000);

        // In a QPushButton caption "&&" is shown as one ampersand, so this is not an Ampersands
        // fault. The same text on a QLabel is, as a planted case shows.
        push = new QPushButton(QStringLiteral("PICK && PLACE"), window.get());
        push->setObjectName(QStringLiteral("PickPlaceButton"));
        push->setGeometry(10, 160, 188, 40);

        edit = new QLineEdit(QStringLiteral("7.0"), window.get());
        edit->setObjectName(QStringLiteral("SizeEdit"));
        // The value sits at the field's right end; the sound screen must not be found cut for
        // that.
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setGeometry(210, 160, 188, 30);

        // 12 rows by 2 columns with cell texts r*10+c, so row 11 column 1 reads "111". The rows
        // are meant to overrun the 200-pixel view, which the case that turns the vertical bar off
        // relies on.
        model = std::make_unique<QStandardItemModel>(12, 2);
        model->setHorizontalHeaderLabels({QStringLiteral("TOOL"), QStringLiteral("DIAMETER")});
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 2; ++c)
                model->setItem(r, c, new QStandardItem(QString::number(r * 10 + c)));
        grid = new QTableView(window.get());
        grid->setObjectName(QStringLiteral("ToolsGrid"));
        grid->setModel(model.get());
        grid->setGeometry(420, 10, 300, 200);
        // At 120 pixels column 1 holds its "DIAMETER" header. Planted cases narrow it to 30
        // (header cut) or widen it to 400 (columns beyond a 300-pixel view that cannot scroll).
        grid->horizontalHeader()->resizeSection(1, 120);

        area = new QScrollArea(window.get());
        area->setObjectName(QStringLiteral("CommandsArea"));
        // The area is 150 high while its content is 400. The lower button at y 340 to 380 is
        // reached only by scrolling.
        area->setGeometry(10, 220, 300, 150);
        // No parent until setWidget hands it to the area, which then owns it.
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("CommandsContent"));
        content->setGeometry(0, 0, 270, 400);
        Paint(content, "#252525", "#ffffff");
        lower = new QPushButton(QStringLiteral("STOP"), content);
        lower->setObjectName(QStringLiteral("LowerButton"));
        lower->setGeometry(10, 340, 150, 40);
        area->setWidget(content);
        // Always on, so the lower button is within reach. The planted case turns this off and
        // expects OutOfView on LowerButton; the excused case turns it off but marks the area as
        // scrolling by itself.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

        window->show();
        // A window never exposed would give the audit nothing painted to look at.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Runs pending events first, so moves, texts and palettes changed by a plant are laid out and
    // painted before the audit looks at the window.
    std::vector<zctest::TScreenFinding> Audit() {
        QApplication::processEvents();
        return zctest::AuditScreen(window.get());
    }

    // Declared before window, so it is destroyed after the window and the buttons that point at
    // it.
    TSVGIconImageCollection icons;
    // Owns every control below through Qt's parent chain; the raw pointers are only handles into
    // it.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QStandardItemModel> model;
    QLabel* label = nullptr;
    TAggButton* button = nullptr;
    TAggButton* slot = nullptr;
    QPushButton* push = nullptr;
    QLineEdit* edit = nullptr;
    QTableView* grid = nullptr;
    QScrollArea* area = nullptr;
    QPushButton* lower = nullptr;
};

// The baseline for every planted case: if the untouched screen had findings, finding a planted
// fault would prove nothing.
TEST(ScreenAuditChecks, ASoundScreenPasses) {
    TSoundScreen screen;
    const auto findings = screen.Audit();
    EXPECT_TRUE(findings.empty()) << zctest::FindingsText(findings).toStdString();
    // Checks that the audit's grab actually painted the button's icon, so the Blank checks look at
    // a real draw.
    EXPECT_TRUE(screen.button->IconDrawn()) << "the audit's grab painted the button";
}

struct TPlanted {
    const char* Name;
    std::function<void(TSoundScreen&)> Plant;
    TScreenCheck Check;
    // Matched within the finding's Control text; see the match in the planted test's loop.
    const char* Control; // the object name the finding names
};

TEST(ScreenAuditChecks, EachPlantedFaultIsFoundOnItsControl) {
    const TPlanted planted[] = {
        {"a button moved out of the window", [](TSoundScreen& s) { s.button->move(800, 50); },
         TScreenCheck::OutOfView, "StartButton"},
        {"a button moved below its panel",
         [](TSoundScreen& s) {
             auto* panel = new QFrame(s.window.get());
             panel->setObjectName(QStringLiteral("CommandsPanel"));
             // Placed at y 300, below the grid (which ends at 210), so only the moved button's
             // fault is there to find.
             panel->setGeometry(420, 300, 300, 100);
             Paint(panel, "#252525", "#ffffff");
             s.push->setParent(panel);
             // At y 80 with height 40 the button ends at 120, 20 pixels below the panel's height
             // of 100.
             s.push->setGeometry(10, 80, 188, 40);
             panel->show();
             // A widget given a new parent is hidden until shown again, so both must be shown.
             s.push->show();
         },
         TScreenCheck::OutOfView, "PickPlaceButton"},
        {"a button in a scroll area that cannot scroll",
         [](TSoundScreen& s) { s.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); },
         TScreenCheck::OutOfView, "LowerButton"},
        {"a frame laid over a button",
         [](TSoundScreen& s) {
             auto* frame = new QFrame(s.window.get());
             frame->setObjectName(QStringLiteral("OverFrame"));
             // Spans x 60 to 248 and y 60 to 120, lying over part of the start button (x 10 to
             // 198, y 50 to 150), not all of it. The excused case covers its controls wholly.
             frame->setGeometry(60, 60, 188, 60);
             Paint(frame, "#404040", "#ffffff");
             frame->show();
         },
         TScreenCheck::Covered, "StartButton"},
        {"a touch button's caption widened",
         [](TSoundScreen& s) {
             // Beyond what two lines of the smallest readable size hold.
             s.button->setText(QStringLiteral("START FROM THE SELECTED LINE OF THE PROGRAM WITH THE LOADED "
                                              "TOOL, ITS LENGTH AND ITS RADIUS"));
         },
         TScreenCheck::TextCut, "StartButton"},
        {"a label's text widened",
         [](TSoundScreen& s) {
             // Without word wrap the label keeps one line in its 200-pixel width, so this text
             // runs past its end.
             s.label->setText(QStringLiteral("FEED OVERRIDE OF THE RAPID MOVEMENTS IN PERCENT"));
         },
         TScreenCheck::TextCut, "FeedLabel"},
        {"a push button's caption widened",
         [](TSoundScreen& s) { s.push->setText(QStringLiteral("PICK AND PLACE THE SELECTED TOOL")); },
         TScreenCheck::TextCut, "PickPlaceButton"},
        {"a header section narrowed",
         [](TSoundScreen& s) { s.grid->horizontalHeader()->resizeSection(1, 30); }, TScreenCheck::TextCut,
         "ToolsGrid"},
        {"a grid's cell widened",
         [](TSoundScreen& s) {
             // A QTableView elides on the right by default, which cuts the text in the 120-pixel
             // column. The excused case sets middle elision instead and passes.
             s.model->item(0, 1)->setText(QStringLiteral("BALL NOSE CUTTER, LONG REACH, 6 MM"));
         },
         TScreenCheck::TextCut, "ToolsGrid"},
        {"a literal && on a label",
         [](TSoundScreen& s) { s.label->setText(QStringLiteral("PICK && PLACE")); }, TScreenCheck::Ampersands,
         "FeedLabel"},
        // A touch button shows a doubled ampersand as one: doubled twice, it shows two.
        {"a literal && on a touch button",
         [](TSoundScreen& s) { s.button->setText(QStringLiteral("A &&&& B")); }, TScreenCheck::Ampersands,
         "StartButton"},
        {"a low-contrast label", [](TSoundScreen& s) { Paint(s.label, "#252525", "#0a0a0a"); },
         TScreenCheck::LowContrast, "FeedLabel"},
        {"a low-contrast label on its parent's background",
         [](TSoundScreen& s) {
             // The label has no autofill here, so the window's #252525 shows behind it; grey 0x40
             // text on that is what must be found.
             QPalette p = s.label->palette();
             p.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
             s.label->setPalette(p);
         },
         TScreenCheck::LowContrast, "FeedLabel"},
        {"a caption coloured as its button's body",
         [](TSoundScreen& s) { s.button->SetCaptionEnabledColor(0x903800); }, TScreenCheck::LowContrast,
         "StartButton"},
        {"a working button with neither caption nor icon",
         [](TSoundScreen& s) {
             // The button keeps its click handler, so it still takes a press with nothing on it to
             // tell what it does.
             s.button->setText(QString());
             s.button->SetImageEnabledName(QString());
         },
         TScreenCheck::Blank, "StartButton"},
        {"a working button whose contents are hidden",
         [](TSoundScreen& s) { s.button->SetHideContents(true); }, TScreenCheck::Blank, "StartButton"},
        {"an icon missing from the collection",
         [](TSoundScreen& s) { s.button->SetImageEnabledName(QStringLiteral("no-such-icon")); },
         TScreenCheck::Blank, "StartButton"},
        {"an icon on a button without a collection",
         [](TSoundScreen& s) { s.button->SetImageCollection(nullptr); }, TScreenCheck::Blank, "StartButton"},
        {"grid rows below a view that cannot scroll",
         [](TSoundScreen& s) { s.grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); },
         TScreenCheck::RowsOutOfReach, "ToolsGrid"},
        {"grid columns beside a view that cannot scroll",
         [](TSoundScreen& s) {
             // With the bar off, column 0 and a 400-pixel column 1 together overrun the 300-pixel
             // view.
             s.grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             s.grid->horizontalHeader()->resizeSection(1, 400);
         },
         TScreenCheck::RowsOutOfReach, "ToolsGrid"},
        {"a key painting its caption dark on dark",
         [](TSoundScreen& s) {
             // Caption 0x20 grey painted on the key's fixed 0x35 0x3a 0x42 fill; the palette plays
             // no part.
             auto* key = new TPaintedKey(QStringLiteral("7"), QColor(0x20, 0x20, 0x20), s.window.get());
             key->setObjectName(QStringLiteral("DarkKey"));
             // The same free spot at y 300 as the panel cases, clear of every sound-screen
             // control.
             key->setGeometry(420, 300, 100, 50);
             key->show();
         },
         TScreenCheck::LowContrast, "DarkKey"},
        {"an edit's text coloured as its field",
         [](TSoundScreen& s) {
             QPalette p = s.edit->palette();
             // Text only 5% darker than the field's Base, so value and field almost match.
             p.setColor(QPalette::Text, p.color(QPalette::Base).darker(105));
             s.edit->setPalette(p);
         },
         TScreenCheck::LowContrast, "SizeEdit"},
        {"two buttons laid over each other", [](TSoundScreen& s) { s.push->move(150, 120); },
         TScreenCheck::Covered, "StartButton"},
        {"a label's lower edge under a button",
         [](TSoundScreen& s) { s.label->setGeometry(10, 36, 200, 20); }, TScreenCheck::Covered, "FeedLabel"},
        {"a panel that says it paints itself whole and does not",
         [](TSoundScreen& s) {
             auto* panel = new QWidget(s.window.get());
             panel->setObjectName(QStringLiteral("HollowPanel"));
             // WA_OpaquePaintEvent says the widget paints every pixel itself, but a plain QWidget
             // paints nothing, so what shows there is left unpainted.
             panel->setAttribute(Qt::WA_OpaquePaintEvent);
             panel->setGeometry(420, 300, 200, 100);
             panel->show();
         },
         TScreenCheck::Unpainted, "HollowPanel"},
        {"dark text in a grid's cells",
         [](TSoundScreen& s) {
             QPalette p = s.grid->palette();
             // Base and Text set together, so the cells show 0x10 text on a 0x25 background.
             p.setColor(QPalette::Base, QColor(0x25, 0x25, 0x25));
             p.setColor(QPalette::Text, QColor(0x10, 0x10, 0x10));
             s.grid->setPalette(p);
         },
         TScreenCheck::LowContrast, "ToolsGrid"},
        {"dark text that a delegate of the program's own paints in a grid's cells",
         [](TSoundScreen& s) {
             QPalette p = s.grid->palette();
             p.setColor(QPalette::Base, QColor(0x23, 0x27, 0x2e));
             // The palette alone would pass (light text on dark). The delegate set next paints
             // near-black text anyway, and that must still be found.
             p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
             s.grid->setPalette(p);
             s.grid->setItemDelegate(new TPaintedCells(QColor(0x01, 0x01, 0x01), s.grid));
         },
         TScreenCheck::LowContrast, "ToolsGrid"},
    };
    // Each case plants on a fresh screen, so no two faults combine and each finding belongs to the
    // one fault planted.
    for (const TPlanted& p : planted) {
        SCOPED_TRACE(p.Name);
        TSoundScreen screen;
        p.Plant(screen);
        const auto findings = screen.Audit();
        const auto found =
            std::find_if(findings.begin(), findings.end(), [&](const zctest::TScreenFinding& f) {
                // The control by its name, or a part of it (a header) by its owner's.
                const QString name = QStringLiteral("\"%1").arg(QLatin1String(p.Control));
                return f.Check == p.Check && (f.Control.contains(name + QLatin1Char('"')) ||
                                              f.Control.contains(name + QLatin1Char('/')));
            });
        // On failure all findings are listed, to tell a fault found on the wrong control or by the
        // wrong check from one not found at all.
        EXPECT_NE(found, findings.end()) << "expected " << zctest::ScreenCheckName(p.Check).toStdString()
                                         << " on " << p.Control << "; found:\n"
                                         << zctest::FindingsText(findings).toStdString();
    }
}

// What the checks let pass on purpose, each beside its fault above.
TEST(ScreenAuditChecks, WhatIsExcusedStaysExcused) {
    const struct {
        const char* Name;
        std::function<void(TSoundScreen&)> Change;
    } excused[] = {
        // The sound screen holds the others: "&&" on a push button shows one ampersand, the
        // lower button of a scroll area with its scroll bar, the blank slot of a bar, a grid's
        // corner button.
        {"a disabled control need not be readable",
         [](TSoundScreen& s) {
             // #303030 on #252525 is as dark as the planted low-contrast label; only the disabled
             // state lets it pass.
             Paint(s.label, "#252525", "#303030");
             s.label->setEnabled(false);
         }},
        {"a blank button that takes no press",
         [](TSoundScreen& s) {
             s.button->setText(QString());
             s.button->SetImageEnabledName(QString());
             // The same emptied button as the Blank case, but taking no press, so there is nothing
             // for the operator to find out about.
             s.button->setEnabled(false);
         }},
        {"a panel stacked wholly under another",
         [](TSoundScreen& s) {
             auto* over = new QFrame(s.window.get());
             // Spans x 0 to 410 and y 0 to 210, lying over the label, both bar buttons, the push
             // button and the edit (x 210 to 398) whole. The grid at x 420 and the area at y 220
             // stay clear. Unlike the partial overlap at x 60 to 248, this passes.
             over->setGeometry(0, 0, 410, 210);
             Paint(over, "#303030", "#ffffff");
             over->show();
         }},
        {"a long name in a grid that elides names in their middle",
         [](TSoundScreen& s) {
             s.model->item(0, 1)->setText(QStringLiteral("a-long-file-name-of-the-operator-s-own.ngc"));
             // Middle elision keeps both ends of the name in view; the same long text with default
             // right elision is found cut.
             s.grid->setTextElideMode(Qt::ElideMiddle);
         }},
        {"a key painting its caption white though its palette says black",
         [](TSoundScreen& s) {
             // Painted white on the key's dark fill, while the palette below claims black text.
             // The key passes because what is painted reads, whatever the palette says.
             auto* key = new TPaintedKey(QStringLiteral("7"), Qt::white, s.window.get());
             QPalette p = key->palette();
             p.setColor(QPalette::ButtonText, Qt::black);
             key->setPalette(p);
             key->setGeometry(420, 300, 100, 50);
             key->show();
         }},
        {"a label that lets the mouse through",
         [](TSoundScreen& s) { s.label->setAttribute(Qt::WA_TransparentForMouseEvents); }},
        {"a scroll area without bars that moves its content itself",
         [](TSoundScreen& s) {
             s.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             // The same bar-less area as the OutOfView case, but marked as moving its content
             // itself, so the lower button still counts as reachable.
             SetScrollsByItself(s.area, Qt::Vertical);
         }},
        {"light text that a delegate of the program's own paints though its palette says dark",
         [](TSoundScreen& s) {
             QPalette p = s.grid->palette();
             p.setColor(QPalette::Base, QColor(0x23, 0x27, 0x2e));
             // The mirror of the planted delegate case: a dark palette Text but light painted
             // text, which must pass.
             p.setColor(QPalette::Text, QColor(0x01, 0x01, 0x01));
             s.grid->setPalette(p);
             s.grid->setItemDelegate(new TPaintedCells(QColor(0xe0, 0xe0, 0xe0), s.grid));
         }},
    };
    // Every case must leave no finding at all, not only none of the check it sits beside.
    for (const auto& e : excused) {
        SCOPED_TRACE(e.Name);
        TSoundScreen screen;
        e.Change(screen);
        const auto findings = screen.Audit();
        EXPECT_TRUE(findings.empty()) << zctest::FindingsText(findings).toStdString();
    }
}

// A window opened over another is left by a touch on a control that closes it: a dialog over
// the sound screen, whose only button belongs to a keypad, until a close button is marked.
TEST(ScreenAuditChecks, AWindowOverAnotherClosesByATouch) {
    // Key and Close are handles into Window, which the sound screen's window owns through its
    // parent chain.
    struct TDialog {
        QDialog* Window;
        QPushButton* Key; // a keypad's OK: it closes nothing
        QPushButton* Close;
    };
    // Closable tells whether the dialog must pass, with no NotClosable finding naming
    // "SearchDialog".
    const struct {
        const char* Name;
        std::function<void(TDialog&)> Change;
        bool Closable;
    } cases[] = {
        {"only a keypad's key", [](TDialog& d) { d.Close->hide(); }, false},
        {"a close button that is not marked", [](TDialog&) {}, false},
        {"a marked close button", [](TDialog& d) { SetClosesWindow(d.Close); }, true},
        {"a marked close button that answers", [](TDialog& d) { SetClosesWindow(d.Close, wclAnswers); },
         true},
        {"a marked close button, hidden",
         [](TDialog& d) {
             SetClosesWindow(d.Close);
             d.Close->hide();
         },
         false},
        {"a marked close button, disabled",
         [](TDialog& d) {
             SetClosesWindow(d.Close);
             d.Close->setEnabled(false);
         },
         false},
        {"a marked close button under a panel",
         [](TDialog& d) {
             SetClosesWindow(d.Close);
             auto* panel = new QFrame(d.Window);
             // Four pixels larger than the close button on each side, so the button lies wholly
             // under the panel and no touch reaches it.
             panel->setGeometry(d.Close->geometry().adjusted(-4, -4, 4, 4));
             Paint(panel, "#404040", "#ffffff");
             panel->show();
         },
         false},
        {"a marked close button beyond the window's edge",
         [](TDialog& d) {
             SetClosesWindow(d.Close);
             // Moved to 10 pixels past the dialog's right edge, where no touch on the dialog
             // reaches it.
             d.Close->move(d.Window->width() + 10, d.Close->y());
         },
         false},
        {"a busy window that closes by itself", [](TDialog& d) { SetClosesByItself(d.Window, true); }, true},
    };
    // A new screen and dialog for each case, so no mark or move is carried over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSoundScreen screen;
        TDialog d;
        // A child window of the sound screen, so it is deleted with that screen at the end of the
        // case.
        d.Window = new QDialog(screen.window.get(), Qt::Dialog | Qt::FramelessWindowHint);
        d.Window->setObjectName(QStringLiteral("SearchDialog"));
        d.Window->setGeometry(100, 100, 400, 300);
        Paint(d.Window, "#252525", "#ffffff");
        d.Key = new QPushButton(QStringLiteral("OK"), d.Window);
        d.Key->setGeometry(20, 20, 150, 60);
        // The keypad's OK takes a press but closes nothing; it is there so the dialog is not
        // simply empty.
        QObject::connect(d.Key, &QPushButton::clicked, [] {});
        d.Close = new QPushButton(QStringLiteral("Close"), d.Window);
        d.Close->setGeometry(230, 220, 150, 60);
        // Close does close the dialog, yet the case with it unmarked must still be found
        // NotClosable: the mark counts, not the connection.
        QObject::connect(d.Close, &QPushButton::clicked, d.Window, &QDialog::reject);
        c.Change(d);
        d.Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.Window));
        QApplication::processEvents();
        const auto findings = zctest::AuditScreen(d.Window);
        const bool notClosable =
            std::any_of(findings.begin(), findings.end(), [](const zctest::TScreenFinding& f) {
                // Only a NotClosable finding on this dialog counts; other findings on it are
                // ignored here.
                return f.Check == TScreenCheck::NotClosable &&
                       f.Control.contains(QLatin1String("\"SearchDialog\""));
            });
        EXPECT_EQ(notClosable, !c.Closable) << zctest::FindingsText(findings).toStdString();
        // The screen under it is the program's main window: left through its pages.
        for (const zctest::TScreenFinding& f : screen.Audit())
            EXPECT_NE(f.Check, TScreenCheck::NotClosable) << f.Text().toStdString();
    }
}

// A window over another takes the UI style's colours: a dialog, or a part of it, that keeps
// the platform's colours is found in either theme; the same dialog in the style's window
// look passes, and so do the light style's own white fields and a part that the program
// marks as white on purpose (that mark excuses nothing beside it).
TEST(ScreenAuditChecks, AWindowOverAnotherTakesTheStylesColours) {
    // The cases replace the program-wide UIStyleManager. This keeps the one in force before the
    // test and puts it back when the test ends, even after a failed ASSERT.
    struct TStyle {
        std::unique_ptr<TUIStyleManager> Saved = std::move(UIStyleManager);
        ~TStyle() { UIStyleManager = std::move(Saved); }
    } restore;
    struct TDialog {
        QDialog* Window;
        QLineEdit* Edit;
        // Given the object name "MessagePanel", which the style sheets below select by.
        QWidget* Panel; // where a job's message would show
    };
    // Gives the dialog the loaded style's window look; the cases that must pass start from this.
    const auto styled = [](TDialog& d) { ApplyWindowStyle(d.Window, *UIStyleManager); };
    const struct {
        const char* Name;
        const char* Style; // none: no style loaded
        std::function<void(TDialog&)> Change;
        const char* Control; // the object name the finding names; none: no finding
    } cases[] = {
        {"a dialog as Qt makes it, in the dark style", "ui-dark.xml", [](TDialog&) {}, "ColourDialog"},
        {"a dialog as Qt makes it, in the light style", "ui-light.xml", [](TDialog&) {}, "ColourDialog"},
        {"a panel made white by a style sheet, in the dark style", "ui-dark.xml",
         [&](TDialog& d) {
             styled(d);
             d.Panel->setStyleSheet(QStringLiteral("#MessagePanel { background: white; }"));
         },
         "MessagePanel"},
        {"a field that keeps the platform's palette, in the dark style", "ui-dark.xml",
         [&](TDialog& d) {
             styled(d);
             // The platform's standard palette on one field inside a styled dialog must be found
             // on that field alone.
             d.Edit->setPalette(QApplication::style()->standardPalette());
         },
         "ValueEdit"},
        {"a panel made white on purpose and marked so, in the dark style", "ui-dark.xml",
         [&](TDialog& d) {
             styled(d);
             d.Panel->setStyleSheet(QStringLiteral("#MessagePanel { background: white; }"));
             // The mark excuses only this panel. The next case keeps the mark but adds a
             // platform-coloured field, which is still found.
             SetKeepsOwnColours(d.Panel);
         },
         nullptr},
        {"a field with the platform's palette beside a marked white panel, in the dark style", "ui-dark.xml",
         [&](TDialog& d) {
             styled(d);
             d.Panel->setStyleSheet(QStringLiteral("#MessagePanel { background: white; }"));
             SetKeepsOwnColours(d.Panel);
             d.Edit->setPalette(QApplication::style()->standardPalette());
         },
         "ValueEdit"},
        {"the dialog in the dark style's window look", "ui-dark.xml", styled, nullptr},
        {"the dialog in the light style's window look", "ui-light.xml", styled, nullptr},
        {"a white panel in the light style, whose fields are white", "ui-light.xml",
         [&](TDialog& d) {
             styled(d);
             d.Panel->setStyleSheet(QStringLiteral("#MessagePanel { background: white; }"));
         },
         nullptr},
        {"a speck of the platform's grey", "ui-dark.xml",
         [&](TDialog& d) {
             styled(d);
             // A 24 by 24 autofilled widget in the platform palette; it must pass in the dark
             // style.
             auto* speck = new QWidget(d.Window);
             speck->setGeometry(20, 250, 24, 24);
             speck->setPalette(QApplication::style()->standardPalette());
             speck->setAutoFillBackground(true);
             speck->show();
         },
         nullptr},
        {"no style to tell the platform's colours from", nullptr, [](TDialog&) {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Dropped even when a style follows, so a case without a style truly has none, not the
        // last case's.
        UIStyleManager.reset();
        if (c.Style) {
            // The style files come from ZC_STYLES_DIR. A file that fails to load stops the test
            // rather than testing with no style.
            UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
            ASSERT_TRUE(
                UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/") + QLatin1String(c.Style)));
        }
        TDialog d;
        // Top-level and owned here, so each case's dialog is deleted when the iteration ends.
        auto window = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
        d.Window = window.get();
        d.Window->setObjectName(QStringLiteral("ColourDialog"));
        d.Window->setGeometry(100, 100, 400, 300);
        d.Panel = new QWidget(d.Window);
        d.Panel->setObjectName(QStringLiteral("MessagePanel"));
        d.Panel->setGeometry(20, 20, 360, 120);
        auto* message = new QLabel(QStringLiteral("Check the clamps"), d.Panel);
        message->setGeometry(10, 10, 300, 30);
        d.Edit = new QLineEdit(QStringLiteral("12.5"), d.Window);
        d.Edit->setObjectName(QStringLiteral("ValueEdit"));
        d.Edit->setGeometry(20, 160, 200, 40);
        auto* close = new QPushButton(QStringLiteral("Close"), d.Window);
        close->setGeometry(260, 220, 120, 60);
        // The close button is marked and wired as in the closing test, so the dialog is closable
        // like a real one.
        SetClosesWindow(close);
        QObject::connect(close, &QPushButton::clicked, d.Window, &QDialog::reject);
        c.Change(d);
        d.Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.Window));
        QApplication::processEvents();
        std::vector<zctest::TScreenFinding> found;
        // Only PlatformColours findings are kept; other checks on this bare dialog are not what
        // these cases are about.
        for (const zctest::TScreenFinding& f : zctest::AuditScreen(d.Window))
            if (f.Check == TScreenCheck::PlatformColours)
                found.push_back(f);
        if (!c.Control) {
            EXPECT_TRUE(found.empty()) << zctest::FindingsText(found).toStdString();
            continue;
        }
        // The name inside quotes, so "Panel" would not match "MessagePanel".
        const QString name = QStringLiteral("\"%1\"").arg(QLatin1String(c.Control));
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const zctest::TScreenFinding& f) { return f.Control.contains(name); }))
            << "expected on " << c.Control << "; found:\n"
            << zctest::FindingsText(found).toStdString();
    }
}

// The ratio runs from 1 for equal colours to 21 for white on black, as the first two checks pin
// down.
TEST(ScreenAuditChecks, ContrastRatioFollowsTheStandard) {
    EXPECT_NEAR(zctest::ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(zctest::ContrastRatio(Qt::black, Qt::black), 1.0, 1e-9);
    // #767676 on white is the lightest grey that passes 4.5 : 1.
    EXPECT_GE(zctest::ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.5);
    // One step lighter than #767676 falls below 4.5, so the threshold sits between these two
    // greys.
    EXPECT_LT(zctest::ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.5);
    // The configuration screens' black labels on the dark page.
    EXPECT_LT(zctest::ContrastRatio(QColor(0x0a, 0x0a, 0x0a), QColor(0x25, 0x25, 0x25)), 1.5);
}

} // namespace

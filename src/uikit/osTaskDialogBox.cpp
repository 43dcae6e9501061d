/*
 * Builds and shows a modal dialog from a TDialogRequest: an optional icon, a bold instruction, a
 * wrapped read-only content, an optional hidden details pane and one button per answer. The
 * constructor lays these out, applies the current style and then sizes the window with
 * FitToContents, which runs again whenever the details are shown or hidden. Pressing answer i
 * stores TaskDialogFirstButtonResult + i and accepts, while a close stores TaskDialogCancelled.
 * ShowTaskDialogBox returns the Answer the view holds after exec.
 */
#include "osTaskDialogBox.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osColorPicker.h"
#include "osExceptionUtils.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUserQuestionView.h"
#include "osWindowClosing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kIconSize = 56;
// The content scrolls beyond this; with the details pane the window stays on the screen.
constexpr int kContentMaxHeight = 460;
constexpr int kDetailsHeight = 200;
constexpr int kInstructionPointSize = 14;
constexpr int kContentPointSize = 12;
constexpr int kDetailsPointSize = 10;

// The program's own icons, readable on both themes.
QString IconResource(int Icon) {
    // Any icon not listed gives an empty path, which IconPixmap turns into a null pixmap and the
    // constructor into a hidden icon label.
    switch (Icon) {
    case tiWarning:
    case tiShield: // no shield of its own here
        return QStringLiteral(":/icons/warnings.svg");
    case tiError:
        return QStringLiteral(":/icons/alarms.svg");
    case tiQuestion:
        return QStringLiteral(":/icons/dialog-question.svg");
    case tiInformation:
        return QStringLiteral(":/icons/dialog-information.svg");
    default:
        return QString();
    }
}

QPixmap IconPixmap(int Icon) {
    const QString resource = IconResource(Icon);
    if (resource.isEmpty())
        return QPixmap();
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return QPixmap();
    // The transparent fill comes first, since a new QPixmap's pixels are undefined; the renderer
    // then scales the SVG to the whole square.
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// A read-only text of the dialog's own colours, without the edit's frame and field.
template <class TView> void MakeReadOnlyText(TView* View) {
    // Works for both QTextEdit and QPlainTextEdit, which share these members. With no viewport
    // fill, the view shows what lies behind it until ApplyStyle gives it a field.
    View->setReadOnly(true);
    View->setFrameShape(QFrame::NoFrame);
    View->setFocusPolicy(Qt::NoFocus);
    View->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    View->viewport()->setAutoFillBackground(false);
    View->document()->setDocumentMargin(0);
}

} // namespace

TTaskDialogView::TTaskDialogView(const TDialogRequest& Request, QWidget* Parent)
    : TTouchDialog(Request.Title, Parent) {
    setObjectName(QStringLiteral("TaskDialogView"));

    auto* message = new QHBoxLayout();
    message->setSpacing(Margin);
    FIconLabel = new QLabel(this);
    FIconLabel->setObjectName(QStringLiteral("IconLabel"));
    FIconLabel->setFixedSize(kIconSize, kIconSize);
    const QPixmap icon = IconPixmap(Request.Icon);
    FIconLabel->setPixmap(icon);
    FIconLabel->setVisible(!icon.isNull());
    message->addWidget(FIconLabel, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(8);
    FInstructionLabel = new QLabel(Request.Instruction, this);
    FInstructionLabel->setObjectName(QStringLiteral("InstructionLabel"));
    FInstructionLabel->setTextFormat(Qt::PlainText);
    FInstructionLabel->setWordWrap(true);
    FInstructionLabel->setVisible(!Request.Instruction.isEmpty());
    texts->addWidget(FInstructionLabel);
    FContentView = new QTextEdit(this);
    FContentView->setObjectName(QStringLiteral("ContentView"));
    MakeReadOnlyText(FContentView);
    FContentView->setPlainText(Request.Content);
    FContentView->setVisible(!Request.Content.isEmpty());
    texts->addWidget(FContentView);
    message->addLayout(texts, 1);
    Body()->addLayout(message);

    if (!Request.Details.isEmpty()) {
        FDetailsPane = new QPlainTextEdit(this);
        FDetailsPane->setObjectName(QStringLiteral("DetailsPane"));
        MakeReadOnlyText(FDetailsPane);
        FDetailsPane->setPlainText(Request.Details);
        FDetailsPane->setFixedHeight(kDetailsHeight);
        FDetailsPane->hide();
        Body()->addWidget(FDetailsPane);
        FDetailsButton = AddButton(QStringLiteral("Details"), ZTr("Show Details"), true);
        connect(FDetailsButton->Action(), &QAction::triggered, this, [this] { ToggleDetails(); });
    }
    for (int i = 0; i < Request.Buttons.size(); ++i) {
        TAggButton* button = AddButton(QStringLiteral("Answer%1").arg(i + 1), Request.Buttons[i]);
        // Each lambda captures its own index, so the third button passes 2 and answers
        // TaskDialogFirstButtonResult + 2.
        connect(button->Action(), &QAction::triggered, this, [this, i] { Press(i); });
        SetClosesWindow(button, wclAnswers);
        FButtons.push_back(button);
    }

    // The style sets the fonts, so it must come before FitToContents, which measures the text in
    // them.
    ApplyCurrentStyle();
    FitToContents();
}

TTaskDialogView::~TTaskDialogView() = default;

// The base look comes first, then the instruction in bold 14 points, the content in 12 and the
// details in 10, all in the style's information font family.
void TTaskDialogView::ApplyStyle(const TUIStyleManager& s) {
    TTouchDialog::ApplyStyle(s);
    const QString family = s.CNCInfoTextFontName;
    FInstructionLabel->setFont(StyleFont(family, kInstructionPointSize, 1));
    SetTextColor(FInstructionLabel, s.CNCInfoTextEnabledColor);
    FContentView->setFont(StyleFont(family, kContentPointSize, 0));
    // The content lies on the dialog; the details on a field of their own.
    const auto colourText = [&s](QAbstractScrollArea* View, const QColor& Field) {
        QPalette palette = View->palette();
        palette.setColor(QPalette::Text, ColorToQColor(s.CNCInfoTextEnabledColor));
        palette.setColor(QPalette::Base, Field);
        View->setPalette(palette);
        View->viewport()->setAutoFillBackground(Field.alpha() > 0);
    };
    colourText(FContentView, Qt::transparent);
    if (FDetailsPane) {
        FDetailsPane->setFont(StyleFont(family, kDetailsPointSize, 0));
        colourText(FDetailsPane, ColorToQColor(s.TouchKeyboardBackgroundColor));
    }
}

void TTaskDialogView::FitToContents() {
    // The content's height follows its wrapped text, up to the point where it scrolls.
    const int width = std::max(MinimumWidth, ButtonRowWidth());
    setFixedWidth(width);
    int textWidth = width - 2 * BorderWidth - 2 * Margin;
    // Before the window shows, the parts it will show are those not hidden.
    if (!FIconLabel->isHidden())
        textWidth -= kIconSize + Margin;
    if (!FContentView->isHidden()) {
        // Measured on a copy: the view lays its own document out at its current width.
        const std::unique_ptr<QTextDocument> document(FContentView->document()->clone());
        document->setDefaultFont(FContentView->font());
        document->setTextWidth(textWidth);
        const int height = int(std::ceil(document->size().height())) + 2 * FContentView->frameWidth();
        FContentView->setFixedHeight(std::min(height, kContentMaxHeight));
        FContentView->setVerticalScrollBarPolicy(height > kContentMaxHeight ? Qt::ScrollBarAlwaysOn
                                                                            : Qt::ScrollBarAlwaysOff);
    }
    // The wrapped instruction asks for the height of its lines at this width.
    layout()->activate();
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->heightForWidth(width)
                                                 : layout()->sizeHint().height());
    CentreOnScreen();
}

// The pane's hidden state decides the new one, and the refit grows or shrinks the window by the
// pane's height.
void TTaskDialogView::ToggleDetails() {
    const bool show = FDetailsPane->isHidden();
    FDetailsPane->setVisible(show);
    FDetailsButton->Action()->setText(show ? ZTr("Hide Details") : ZTr("Show Details"));
    FitToContents();
}

void TTaskDialogView::Press(int Index) {
    FAnswer = TaskDialogFirstButtonResult + Index;
    accept();
}

// With no answer or with several, Enter goes to the base dialog's handling.
void TTaskDialogView::keyPressEvent(QKeyEvent* Event) {
    // Enter answers only where it cannot choose among several answers.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && FButtons.size() == 1) {
        Event->accept();
        Press(0);
        return;
    }
    TTouchDialog::keyPressEvent(Event);
}

void TTaskDialogView::closeEvent(QCloseEvent* Event) {
    FAnswer = TaskDialogCancelled;
    TTouchDialog::closeEvent(Event);
}

int ShowTaskDialogBox(const TDialogRequest& Request) {
    // Without a QApplication, as under a bare QCoreApplication, an EException is thrown instead.
    // Question requests go to the user question box.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EException(ZTr("A dialog cannot be shown without the graphical user interface."));
    if (Request.Question)
        return ShowUserQuestionBox(Request);
    // The view lives on the stack, parented to the active window, and exec blocks until it closes.
    TTaskDialogView view(Request, QApplication::activeWindow());
    view.exec();
    return view.Answer();
}

void InstallTaskDialogPresenter() {
    SetDialogPresenter(ShowTaskDialogBox);
    SetColorPresenter(ShowColorChooser);
}

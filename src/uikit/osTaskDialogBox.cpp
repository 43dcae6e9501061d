#include "osTaskDialogBox.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osExceptionUtils.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUserQuestionView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kBorderWidth = 2;
constexpr int kTitleHeight = 38;
constexpr int kMargin = 16;
constexpr int kIconSize = 56;
constexpr int kButtonHeight = 60;
constexpr int kButtonMinWidth = 138;
constexpr int kButtonSpacing = 10;
// The content scrolls beyond this; with the details pane the window stays on the screen.
constexpr int kContentMaxHeight = 460;
constexpr int kDetailsHeight = 200;
constexpr int kInstructionPointSize = 14;
constexpr int kContentPointSize = 12;
constexpr int kDetailsPointSize = 10;
constexpr int kCloseBoxPointSize = 16;

// The program's own icons, readable on both themes.
QString IconResource(int Icon) {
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
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// A read-only text of the dialog's own colours, without the edit's frame and field.
template <class TView> void MakeReadOnlyText(TView* View) {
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
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TaskDialogView"));
    setModal(true);
    setWindowTitle(Request.Title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
    layout->setSpacing(0);

    // The title strip, with the close box at its right end.
    FTitlePanel = new QWidget(this);
    FTitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    FTitlePanel->setFixedHeight(kTitleHeight);
    auto* title = new QHBoxLayout(FTitlePanel);
    title->setContentsMargins(kTitleHeight, 0, 0, 0);
    title->setSpacing(0);
    FTitleLabel = new QLabel(Request.Title, FTitlePanel);
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    FTitleLabel->setAlignment(Qt::AlignCenter);
    FTitleLabel->setTextFormat(Qt::PlainText);
    title->addWidget(FTitleLabel, 1);
    FCloseBox = new QPushButton(QStringLiteral("\u2715"), FTitlePanel);
    FCloseBox->setObjectName(QStringLiteral("CloseBox"));
    FCloseBox->setFixedSize(kTitleHeight, kTitleHeight);
    FCloseBox->setFocusPolicy(Qt::NoFocus);
    connect(FCloseBox, &QPushButton::clicked, this, &QDialog::reject);
    title->addWidget(FCloseBox);
    layout->addWidget(FTitlePanel);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    body->setSpacing(12);
    layout->addLayout(body);

    auto* message = new QHBoxLayout();
    message->setSpacing(kMargin);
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
    body->addLayout(message);

    if (!Request.Details.isEmpty()) {
        FDetailsPane = new QPlainTextEdit(this);
        FDetailsPane->setObjectName(QStringLiteral("DetailsPane"));
        MakeReadOnlyText(FDetailsPane);
        FDetailsPane->setPlainText(Request.Details);
        FDetailsPane->setFixedHeight(kDetailsHeight);
        FDetailsPane->hide();
        body->addWidget(FDetailsPane);
    }

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(kButtonSpacing);
    body->addLayout(buttons);
    auto makeButton = [this](const QString& Name, const QString& Caption) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(Name + QStringLiteral("Action"));
        action->setText(Caption);
        auto* button = new TAggButton(this);
        button->setObjectName(Name + QStringLiteral("Button"));
        button->SetAction(action);
        button->setFixedHeight(kButtonHeight);
        return std::make_pair(action, button);
    };
    if (FDetailsPane) {
        std::tie(FDetailsAction, FDetailsButton) = makeButton(QStringLiteral("Details"), ZTr("Show Details"));
        connect(FDetailsAction, &QAction::triggered, this, [this] { ToggleDetails(); });
        buttons->addWidget(FDetailsButton);
    }
    buttons->addStretch(1);
    for (int i = 0; i < Request.Buttons.size(); ++i) {
        auto [action, button] = makeButton(QStringLiteral("Answer%1").arg(i + 1), Request.Buttons[i]);
        connect(action, &QAction::triggered, this, [this, i] { Press(i); });
        buttons->addWidget(button);
        FButtons.push_back(button);
    }

    ApplyStyle(StyleOrBuiltIn());
    FitToContents();
}

TTaskDialogView::~TTaskDialogView() = default;

void TTaskDialogView::ApplyStyle(const TUIStyleManager& s) {
    FBorderColor = s.CNCInfoTitleBackgroundColor;
    SetBackgroundColor(this, s.CNCInfoBackgroundColor);
    SetBackgroundColor(FTitlePanel, s.CNCInfoTitleBackgroundColor);
    const QFont titleFont =
        StyleFont(s.CNCInfoTitleFontName, s.CNCInfoTitleFontSize, s.CNCInfoTitleFontStyle);
    FTitleLabel->setFont(titleFont);
    SetTextColor(FTitleLabel, s.CNCInfoTitleFontColor);
    QFont closeFont = titleFont;
    closeFont.setPointSize(kCloseBoxPointSize);
    FCloseBox->setFont(closeFont);
    FCloseBox->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(ColorToQColor(s.CNCInfoTitleFontColor).name(), ColorToQColor(s.UIButtonDownColor).name()));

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

    std::vector<TAggButton*> all = FButtons;
    if (FDetailsButton)
        all.push_back(FDetailsButton);
    for (TAggButton* button : all) {
        StyleKeypadDialogButton(button, s);
        const int caption = QFontMetrics(button->font()).horizontalAdvance(button->text());
        button->setFixedWidth(std::max(kButtonMinWidth, caption + 2 * kMargin));
    }
    update();
}

void TTaskDialogView::FitToContents() {
    // The content's height follows its wrapped text, up to the point where it scrolls.
    int width = MinimumWidth;
    int buttons = 2 * kMargin + 2 * kBorderWidth;
    for (TAggButton* button : FButtons)
        buttons += button->width() + kButtonSpacing;
    if (FDetailsButton)
        buttons += FDetailsButton->width() + kButtonSpacing;
    width = std::max(width, buttons);
    setFixedWidth(width);
    int textWidth = width - 2 * kBorderWidth - 2 * kMargin;
    // Before the window shows, the parts it will show are those not hidden.
    if (!FIconLabel->isHidden())
        textWidth -= kIconSize + kMargin;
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
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width / 2, height() / 2));
}

void TTaskDialogView::ToggleDetails() {
    const bool show = FDetailsPane->isHidden();
    FDetailsPane->setVisible(show);
    FDetailsAction->setText(show ? ZTr("Hide Details") : ZTr("Show Details"));
    FitToContents();
}

void TTaskDialogView::Press(int Index) {
    FAnswer = TaskDialogFirstButtonResult + Index;
    accept();
}

void TTaskDialogView::keyPressEvent(QKeyEvent* Event) {
    // Enter answers only where it cannot choose among several answers.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && FButtons.size() == 1) {
        Event->accept();
        Press(0);
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TTaskDialogView::closeEvent(QCloseEvent* Event) {
    FAnswer = TaskDialogCancelled;
    QDialog::closeEvent(Event);
}

void TTaskDialogView::paintEvent(QPaintEvent* Event) {
    QDialog::paintEvent(Event);
    QPainter painter(this);
    painter.setPen(QPen(ColorToQColor(FBorderColor), kBorderWidth));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

int ShowTaskDialogBox(const TDialogRequest& Request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EException(ZTr("A dialog cannot be shown without the graphical user interface."));
    if (Request.Question)
        return ShowUserQuestionBox(Request);
    TTaskDialogView view(Request, QApplication::activeWindow());
    view.exec();
    return view.Answer();
}

namespace {

// Our own chooser, not the platform's: it looks the same on every desktop and can be
// driven by touch.
bool ShowFolderChooser(const QString& Title, const QString& Start, QString& Folder) {
    QFileDialog dialog(QApplication::activeWindow(), Title, Start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Folder = dialog.selectedFiles().constFirst();
    return true;
}

// Non-native so it can be placed: at 10, 10 of the screen, keeping its size. The
// platform's overwrite question is left out, as the program's file choosers never ask.
bool ShowFileChooser(const TFileNameRequest& Request, QString& FileName) {
    QFileDialog dialog(QApplication::activeWindow(), Request.Title, Request.Start);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (Request.Save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(Request.Filters);
    dialog.setDefaultSuffix(Request.DefaultSuffix);
    dialog.move(10, 10);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

// Several existing files, placed as the single-file chooser.
bool ShowFilesChooser(const TFileNameRequest& Request, QStringList& FileNames) {
    QFileDialog dialog(QApplication::activeWindow(), Request.Title, Request.Start);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(Request.Filters);
    dialog.move(10, 10);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileNames = dialog.selectedFiles();
    return true;
}

// Our own colour chooser, not the platform's, for the same reason as the file choosers.
bool ShowColorChooser(const QString& Title, int32_t& Color) {
    const uint32_t c = uint32_t(Color);
    QColorDialog dialog(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)),
                        QApplication::activeWindow());
    dialog.setWindowTitle(Title);
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return false;
    Color = int32_t(uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16);
    return true;
}

} // namespace

void InstallTaskDialogPresenter() {
    SetDialogPresenter(ShowTaskDialogBox);
    SetFolderPresenter(ShowFolderChooser);
    SetFileNamePresenter(ShowFileChooser);
    SetFileNamesPresenter(ShowFilesChooser);
    SetColorPresenter(ShowColorChooser);
}

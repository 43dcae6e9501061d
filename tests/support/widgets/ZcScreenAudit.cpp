#include "ZcScreenAudit.h"

#include "osAggButtons.h"
#include "osAggKnobs.h"
#include "osImageButton.h"
#include "osOwnColours.h"
#include "osSelfScrolling.h"
#include "osSVGImagesRepository.h"
#include "osSwitchToggle.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

namespace zctest {

namespace {

// ---------------------------------------------------------------------------
// Names and texts

// "&&" shows one ampersand and a single "&" marks the mnemonic, where a control draws
// mnemonics.
QString WithoutMnemonics(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == QLatin1Char('&') && i + 1 < Text.size()) {
            ++i;
        }
        out += Text[i];
    }
    return out;
}

bool IsRichText(const QLabel* Label) {
    return Label->textFormat() == Qt::RichText ||
           (Label->textFormat() == Qt::AutoText && Qt::mightBeRichText(Label->text()));
}

QString Shorten(QString Text) {
    Text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return Text.size() > 60 ? Text.left(57) + QStringLiteral("...") : Text;
}

// Class, the object name (or the nearest named parent's), and the text on screen.
QString Describe(const QWidget* W, const QString& Text = QString()) {
    QString name = W->objectName();
    if (name.isEmpty()) {
        for (const QWidget* p = W->parentWidget(); p; p = p->parentWidget())
            if (!p->objectName().isEmpty()) {
                name = p->objectName() + QStringLiteral("/");
                break;
            }
    }
    QString d = QStringLiteral("%1 \"%2\"").arg(QLatin1String(W->metaObject()->className()), name);
    const QString shown = Text.isNull() ? ShownText(W) : Text;
    if (!shown.isEmpty())
        d += QStringLiteral(" \"%1\"").arg(Shorten(shown));
    return d;
}

QString RectText(const QRect& R) {
    return QStringLiteral("(%1, %2, %3 x %4)").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
}

QRect InWindow(const QWidget* W, const QWidget* Window, const QRect& Local) {
    return Local.translated(W->mapTo(Window, QPoint(0, 0)));
}

// ---------------------------------------------------------------------------
// Where a control can be seen and reached

// What comes into view: by a shown scroll bar with a range, touch scrolling, or an area
// that the program says moves its content itself.
bool CanScroll(const QAbstractScrollArea* Area, Qt::Orientation Orientation) {
    const QScrollBar* bar =
        Orientation == Qt::Vertical ? Area->verticalScrollBar() : Area->horizontalScrollBar();
    if (bar && bar->isVisible() && bar->maximum() > bar->minimum())
        return true;
    if (ScrollsByItself(Area, Orientation))
        return true;
    return QScroller::hasScroller(const_cast<QWidget*>(Area->viewport()));
}

const QAbstractScrollArea* AreaOfViewport(const QWidget* W) {
    auto* area = qobject_cast<const QAbstractScrollArea*>(W ? W->parentWidget() : nullptr);
    return area && area->viewport() == W ? area : nullptr;
}

// What of W's rectangle the window shows now (window coordinates).
QRect VisibleRect(const QWidget* W, const QWidget* Window) {
    QRect r = InWindow(W, Window, W->rect());
    for (const QWidget* a = W->parentWidget(); a; a = a->parentWidget()) {
        r &= InWindow(a, Window, a->rect());
        if (a == Window)
            break;
    }
    return r;
}

// Whether R (window coordinates) of a child of First can be brought into view: each parent
// up to the window must hold it, except that a scroll area's view holds what its operator
// can scroll to (what lies in its content then has to come into the view's place). The
// first parent that cuts it, if any.
const QWidget* CutsOff(const QWidget* First, const QWidget* Window, QRect R) {
    for (const QWidget* a = First; a; a = a->parentWidget()) {
        const QRect edge = InWindow(a, Window, a->rect());
        if (const QAbstractScrollArea* area = AreaOfViewport(a)) {
            // Scrolled to, it lies within the view in that direction.
            if (CanScroll(area, Qt::Horizontal)) {
                const int w = std::min(R.width(), edge.width());
                R.setRect(std::clamp(R.left(), edge.left(), edge.right() + 1 - w), R.top(), w, R.height());
            }
            if (CanScroll(area, Qt::Vertical)) {
                const int h = std::min(R.height(), edge.height());
                R.setRect(R.left(), std::clamp(R.top(), edge.top(), edge.bottom() + 1 - h), R.width(), h);
            }
        }
        if (!edge.contains(R))
            return a;
        if (a == Window)
            break;
    }
    return nullptr;
}

// A widget or parent of it that lets the mouse through: QApplication::widgetAt skips it.
bool MouseTransparentChain(const QWidget* W, const QWidget* Window) {
    for (; W && W != Window; W = W->parentWidget())
        if (W->testAttribute(Qt::WA_TransparentForMouseEvents))
            return true;
    return false;
}

// The top widget at Pos (Parent's coordinates) as QWidget::childAt finds it, except that
// Keep and its parents count even where they let the mouse through.
QWidget* TopWidgetAt(QWidget* Parent, QPoint Pos, const QWidget* Keep) {
    const QObjectList& children = Parent->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        const bool kept = w == Keep || w->isAncestorOf(Keep);
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents) && !kept)
            continue;
        const QPoint local = Pos - w->pos();
        if (!w->rect().contains(local) || (!w->mask().isEmpty() && !w->mask().contains(local)))
            continue;
        if (QWidget* deeper = TopWidgetAt(w, local, Keep))
            return deeper;
        return w;
    }
    return nullptr;
}

// What a press at Pos (W's coordinates) reaches.
QWidget* ReachedAt(QWidget* W, QWidget* Window, QPoint Pos) {
    const QPoint global = W->mapToGlobal(Pos);
    if (!MouseTransparentChain(W, Window)) {
        QWidget* hit = QApplication::widgetAt(global);
        // The offscreen platform keeps no order of its windows: there a window is judged alone.
        if (!(hit && hit->window() != Window &&
              QGuiApplication::platformName() == QLatin1String("offscreen")))
            return hit;
    }
    QWidget* hit = TopWidgetAt(Window, Window->mapFromGlobal(global), W);
    return hit ? hit : Window;
}

// A panel wholly under a later sibling that takes the mouse is out of view by design:
// pages keep their 3D view's panel under the information panel that way.
bool StackedOutOfView(const QWidget* W, const QWidget* Window, QHash<const QWidget*, bool>& Known) {
    if (!W || W == Window)
        return false;
    if (auto it = Known.constFind(W); it != Known.cend())
        return *it;
    bool under = false;
    if (const QWidget* parent = W->parentWidget()) {
        const QObjectList& siblings = parent->children();
        bool after = false;
        for (const QObject* o : siblings) {
            if (o == W) {
                after = true;
                continue;
            }
            const auto* s = qobject_cast<const QWidget*>(o);
            if (!after || !s || s->isWindow() || s->isHidden() ||
                s->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            if (s->geometry().contains(W->geometry())) {
                under = true;
                break;
            }
        }
    }
    under = under || StackedOutOfView(W->parentWidget(), Window, Known);
    Known.insert(W, under);
    return under;
}

// A window opened over another (a dialog, a tool or busy window, a list), not the program's
// main window (a plain window without a parent).
bool OverAnother(const QWidget* Window) {
    return qobject_cast<const QDialog*>(Window) || Window->parentWidget() ||
           Window->windowType() != Qt::Window;
}

// ---------------------------------------------------------------------------
// Colours

double Linear(double Channel) {
    const double c = Channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& C) {
    return 0.2126 * Linear(C.red()) + 0.7152 * Linear(C.green()) + 0.0722 * Linear(C.blue());
}

int Bin(QRgb P) {
    return (qRed(P) >> 3) << 10 | (qGreen(P) >> 3) << 5 | (qBlue(P) >> 3);
}

// The colour painted behind a text in Area of the picture: the most frequent colour (to a
// few levels) other than the text's own. When the text's colour fills most of the area
// the text is drawn on itself.
QColor BackgroundBehind(const QImage& Picture, QRect Area, const QColor& Text) {
    Area &= Picture.rect();
    if (Area.isEmpty())
        return QColor();
    QHash<int, std::array<qint64, 4>> bins; // count, red, green, blue sums
    const int textBin = Bin(Text.rgb());
    qint64 total = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(Picture.constScanLine(y));
        for (int x = Area.left(); x <= Area.right(); ++x) {
            std::array<qint64, 4>& b = bins[Bin(line[x])];
            ++b[0];
            b[1] += qRed(line[x]);
            b[2] += qGreen(line[x]);
            b[3] += qBlue(line[x]);
            ++total;
        }
    }
    const qint64 onText = bins.value(textBin)[0];
    if (onText * 10 > total * 6)
        return Text;
    int best = -1;
    qint64 most = 0;
    for (auto it = bins.cbegin(); it != bins.cend(); ++it)
        if (it.key() != textBin && (*it)[0] > most) {
            most = (*it)[0];
            best = it.key();
        }
    if (best < 0)
        return Text;
    const std::array<qint64, 4>& b = bins[best];
    return QColor(int(b[1] / b[0]), int(b[2] / b[0]), int(b[3] / b[0]));
}

// Two colours alike to a few levels.
bool Alike(QRgb A, const QColor& B) {
    return std::abs(qRed(A) - B.red()) <= 16 && std::abs(qGreen(A) - B.green()) <= 16 &&
           std::abs(qBlue(A) - B.blue()) <= 16;
}

// Whether Color is painted anywhere in Area.
bool Appears(const QImage& Picture, QRect Area, const QColor& Color) {
    Area &= Picture.rect();
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(Picture.constScanLine(y));
        for (int x = Area.left(); x <= Area.right(); ++x)
            if (Alike(line[x], Color))
                return true;
    }
    return false;
}

// The colour in Area that stands out most from Back: the glyphs' own where a control
// paints its text in a colour its palette does not tell.
QColor MostApart(const QImage& Picture, QRect Area, const QColor& Back) {
    Area &= Picture.rect();
    QColor most;
    double best = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(Picture.constScanLine(y));
        for (int x = Area.left(); x <= Area.right(); ++x) {
            const double ratio = ContrastRatio(QColor(line[x]), Back);
            if (ratio > best) {
                best = ratio;
                most = QColor(line[x]);
            }
        }
    }
    return most;
}

// ---------------------------------------------------------------------------

// The colours a label's text is drawn in: its rich text's own colours, and its palette's
// for the rest.
std::vector<QColor> LabelColors(const QLabel* Label) {
    const QColor base = Label->palette().color(Label->foregroundRole());
    if (!IsRichText(Label))
        return {base};
    QTextDocument doc;
    doc.setHtml(Label->text());
    std::vector<QColor> colors;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || f.text().trimmed().isEmpty())
                continue;
            const QBrush brush = f.charFormat().foreground();
            const QColor c = brush.style() == Qt::NoBrush ? base : brush.color();
            if (std::find(colors.begin(), colors.end(), c) == colors.end())
                colors.push_back(c);
        }
    if (colors.empty())
        colors.push_back(base);
    return colors;
}

// How a label places its text: rich text's paragraphs say their own side ("<P align=right>"),
// over the label's own alignment.
Qt::Alignment LabelTextAlignment(const QLabel* Label) {
    Qt::Alignment a = Label->alignment();
    if (!IsRichText(Label))
        return a;
    QTextDocument doc;
    doc.setHtml(Label->text());
    const Qt::Alignment side = doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (side & (Qt::AlignRight | Qt::AlignHCenter))
        a = (a & ~Qt::AlignHorizontal_Mask) | side;
    return a;
}

// The room a label's text needs (rich text laid out as the label lays it).
QSize LabelTextSize(const QLabel* Label, const QRect& Box) {
    if (IsRichText(Label)) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(Label->font());
        doc.setHtml(Label->text());
        if (Label->wordWrap())
            doc.setTextWidth(Box.width());
        return {int(std::ceil(Label->wordWrap() ? doc.size().width() : doc.idealWidth())),
                int(std::ceil(doc.size().height()))};
    }
    const QFontMetrics fm(Label->font());
    const int flags = (Label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine) |
                      (Label->buddy() ? Qt::TextShowMnemonic : 0);
    return fm
        .boundingRect(QRect(0, 0, Label->wordWrap() ? Box.width() : 100000, 100000), flags, Label->text())
        .size();
}

// Whether a press on a button reaches anything: counted through QObject's protected query.
struct TSignalPeek : QObject {
    using QObject::receivers;
};
bool SomethingListens(const QAbstractButton* Button) {
    const auto receivers = &TSignalPeek::receivers;
    const auto* agg = qobject_cast<const TAggButton*>(Button);
    // A touch button hands its own clicks to its action.
    const int own = agg ? 1 : 0;
    if ((Button->*receivers)(SIGNAL(clicked(bool))) > own || (Button->*receivers)(SIGNAL(pressed())) > 0 ||
        (Button->*receivers)(SIGNAL(released())) > 0 || (Button->*receivers)(SIGNAL(toggled(bool))) > 0)
        return true;
    if (agg)
        return agg->Action() || agg->OnMouseDown || agg->OnMouseUp || agg->OnMouseMove;
    if (const auto* tool = qobject_cast<const QToolButton*>(Button))
        return tool->defaultAction() != nullptr;
    return false;
}

// How a view and its standard delegate set up a cell's drawing: read through their
// protected members.
struct TViewPeek : QAbstractItemView {
    using QAbstractItemView::initViewItemOption;
};
struct TDelegatePeek : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

// One text on screen that has to fit and be readable.
struct TText {
    QString Text;
    QRect Box;   // the room it has (window coordinates)
    QSize Need;  // the room it needs
    QRect Drawn; // where it is drawn (window coordinates)
    std::vector<QColor> Colors;
    bool Fit = true;      // checked for fit
    bool Contrast = true; // checked for contrast
};

class TAudit {
public:
    TAudit(QWidget* Window, const QImage& Picture) : FWindow(Window), FPicture(Picture) {}

    std::vector<TScreenFinding> Run();

private:
    void Add(TScreenCheck Check, const QWidget* W, const QString& Control, const QString& Detail) {
        FFindings.push_back({Check, Control, Detail, W});
    }
    void Place(QWidget* W, const QRect& Target, const QString& What);
    void Texts(QWidget* W, const std::vector<TText>& Texts, const QString& What);
    void Label(QLabel* L);
    void Button(QAbstractButton* B);
    void AggButton(TAggButton* B);
    void Header(QHeaderView* H);
    void View(QAbstractItemView* V);
    void Tabs(QTabBar* T);
    void Edit(QWidget* W, const QString& Text, const QRect& Box, Qt::Alignment Align);
    void Overlaps(const QList<QWidget*>& All, QHash<const QWidget*, bool>& Stacked);
    void Unpainted();
    void Closing(const QList<QWidget*>& All, QHash<const QWidget*, bool>& Stacked);
    void PlatformColours();
    QString Name(const QWidget* W, const QString& Text = QString()) const { return Describe(W, Text); }

    QWidget* FWindow;
    QImage FPicture;
    std::vector<TScreenFinding> FFindings;
    // Where the labels' texts lie (window coordinates), for the overlaps.
    std::vector<std::pair<QWidget*, QRect>> FLabelTexts;
};

// Inside the window and the visible part of its parents; the press at Target's centre
// reaches it.
void TAudit::Place(QWidget* W, const QRect& Target, const QString& What) {
    const QRect r = InWindow(W, FWindow, Target);
    if (const QWidget* cut = CutsOff(W->parentWidget() ? W->parentWidget() : W, FWindow, r)) {
        const QRect seen = r & VisibleRect(W, FWindow);
        Add(TScreenCheck::OutOfView, W, What,
            QStringLiteral("lies at %1 but %2 shows %3 of it")
                .arg(RectText(r), cut == FWindow ? QStringLiteral("the window") : Name(cut),
                     seen.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("only ") + RectText(seen)));
        return;
    }
    // Scrolled out of its view: it is reached once scrolled to.
    if (!VisibleRect(W, FWindow).contains(r.center()))
        return;
    const QPoint centre = Target.center();
    QWidget* hit = ReachedAt(W, FWindow, centre);
    if (hit != W && !W->isAncestorOf(hit))
        Add(TScreenCheck::Covered, W, What,
            QStringLiteral("the point at its centre %1 reaches %2")
                .arg(QStringLiteral("(%1, %2)").arg(r.center().x()).arg(r.center().y()),
                     hit ? (hit->window() == FWindow ? Name(hit)
                                                     : QStringLiteral("window ") + Name(hit->window()))
                         : QStringLiteral("nothing")));
}

void TAudit::Texts(QWidget* W, const std::vector<TText>& Texts, const QString& What) {
    for (const TText& t : Texts) {
        if (t.Text.isEmpty())
            continue;
        if (t.Text.contains(QLatin1String("&&")))
            Add(TScreenCheck::Ampersands, W, What, QStringLiteral("shows \"%1\"").arg(Shorten(t.Text)));
        if (t.Fit && (t.Need.width() > t.Box.width() || t.Need.height() > t.Box.height()))
            Add(TScreenCheck::TextCut, W, What,
                QStringLiteral("\"%1\" needs %2 x %3 in %4 x %5")
                    .arg(Shorten(t.Text))
                    .arg(t.Need.width())
                    .arg(t.Need.height())
                    .arg(t.Box.width())
                    .arg(t.Box.height()));
        if (!t.Contrast || !W->isEnabled())
            continue;
        // A little around the glyphs, within what is seen of the control.
        const QRect area = t.Drawn.adjusted(-2, -2, 2, 2) & VisibleRect(W, FWindow);
        if (!area.intersects(t.Drawn))
            continue;
        const QRect glyphs = t.Drawn & area;
        for (const QColor& told : t.Colors) {
            const QColor back = BackgroundBehind(FPicture, area, told);
            // Where nothing was painted behind it, that is the finding.
            if (!back.isValid() || back.rgb() == QColor(kUnpainted).rgb())
                continue;
            // The colour the control says it paints its text in, where the picture shows it
            // apart from the background; else (a control that paints its text itself) the
            // glyphs' colour read from the picture.
            QColor color = told;
            if (Alike(back.rgb(), told) || !Appears(FPicture, glyphs, told))
                if (const QColor painted = MostApart(FPicture, glyphs, back); painted.isValid())
                    color = painted;
            const double ratio = ContrastRatio(color, back);
            if (ratio < kMinimumContrast) {
                Add(TScreenCheck::LowContrast, W, What,
                    QStringLiteral("\"%1\" in %2 on %3 at %4: %5 : 1")
                        .arg(Shorten(t.Text), color.name(), back.name(), RectText(area))
                        .arg(ratio, 0, 'f', 2));
                break;
            }
        }
    }
}

void TAudit::Label(QLabel* L) {
    if (L->text().trimmed().isEmpty())
        return;
    const QString what = Name(L);
    // The ghost digits pad a value to its field's edge, faint and running out on purpose.
    const bool ghost = L->objectName().endsWith(QLatin1String("GhostLabel"));
    const int m = L->margin();
    const QRect box = L->contentsRect().adjusted(m, m, -m, -m);
    const QSize need = LabelTextSize(L, box);
    // Where the text itself lies (a scrolling strip's label is wider than its strip; the
    // text has to be in view, not the whole label).
    const QRect drawn =
        QStyle::alignedRect(L->layoutDirection(), LabelTextAlignment(L), need.boundedTo(box.size()), box);
    if (!ghost) {
        Place(L, drawn.isEmpty() ? L->rect() : drawn, what);
        FLabelTexts.emplace_back(L, InWindow(L, FWindow, drawn) & VisibleRect(L, FWindow));
    }
    TText t;
    t.Text = ShownText(L);
    t.Box = box;
    t.Need = need;
    t.Drawn = InWindow(L, FWindow, drawn);
    t.Colors = LabelColors(L);
    t.Fit = !ghost;
    t.Contrast = !ghost;
    Texts(L, {t}, what);
}

void TAudit::AggButton(TAggButton* B) {
    const QString what = Name(B);
    Place(B, B->rect(), what);
    // The body inside the border, where the button draws its caption and icon.
    const double inset = B->ButtonBorderOffset() + B->ButtonBorderSize();
    const QRect body = QRectF(B->rect()).adjusted(inset, inset, -inset, -inset).toAlignedRect() & B->rect();
    const QString caption = B->ShowCaption() ? CaptionDisplayText(B->text()) : QString();
    const bool hidden = B->HideContents();
    const QString icon =
        B->isEnabled() || B->ImageDisabledName().isEmpty() ? B->ImageEnabledName() : B->ImageDisabledName();
    if (!hidden && !icon.isEmpty() && !B->IconDrawn()) {
        const bool missing = !B->ImageCollection() || B->ImageCollection()->IndexOf(icon) < 0;
        Add(TScreenCheck::Blank, B, what,
            QStringLiteral("names the icon \"%1\", which does not draw (%2)")
                .arg(icon,
                     missing ? QStringLiteral("not in its image collection") : QStringLiteral("no room")));
    } else if ((hidden || (caption.isEmpty() && !B->IconDrawn())) && B->isEnabled() && SomethingListens(B)) {
        Add(TScreenCheck::Blank, B, what,
            QStringLiteral("takes presses but shows neither caption nor icon%1")
                .arg(hidden ? QStringLiteral(" (its contents are hidden)") : QString()));
    }
    if (hidden || caption.isEmpty())
        return;
    const TAggCaptionFit& fit = B->CaptionFit();
    TText t;
    t.Text = caption;
    t.Box = body;
    // The caption as the button lays it out (it may break a line at a space).
    t.Need = QFontMetrics(fit.Font)
                 .boundingRect(QRect(), Qt::AlignCenter, fit.Text.isEmpty() ? caption : fit.Text)
                 .size();
    // The button condenses a caption to fit; beyond a point the letters cannot be read.
    if (fit.Narrowed && fit.Font.stretch() < kMinimumCaptionStretch)
        Add(TScreenCheck::TextCut, B, what,
            QStringLiteral("\"%1\" fits only condensed to %2 %")
                .arg(Shorten(caption))
                .arg(fit.Font.stretch()));
    t.Drawn = InWindow(B, FWindow, QRect(CaptionTopLeft(B->size(), t.Need, B->CaptionPosition()), t.Need));
    const TColor chosen = B->isEnabled() ? B->CaptionEnabledColor() : B->CaptionDisabledColor();
    t.Colors = {AggColor(chosen != clNone ? chosen : B->FontColor())};
    Texts(B, {t}, what);
}

void TAudit::Button(QAbstractButton* B) {
    if (auto* agg = qobject_cast<TAggButton*>(B)) {
        AggButton(agg);
        return;
    }
    const QString what = Name(B);
    Place(B, B->rect(), what);
    const bool checkable = qobject_cast<QCheckBox*>(B) || qobject_cast<QRadioButton*>(B);
    auto* tool = qobject_cast<QToolButton*>(B);
    const bool textShown =
        !B->text().isEmpty() && !(tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
    // A grid's corner is an empty header cell by Qt's design (it selects all).
    const bool corner = QLatin1String(B->metaObject()->className()) == QLatin1String("QTableCornerButton");
    if (!checkable && !textShown && B->icon().isNull() && !corner) {
        if (B->isEnabled() && SomethingListens(B))
            Add(TScreenCheck::Blank, B, what,
                QStringLiteral("takes presses but shows neither caption nor icon"));
        return;
    }
    if (!textShown)
        return;
    QStyleOptionButton option;
    option.initFrom(B);
    option.text = B->text();
    option.icon = B->icon();
    option.iconSize = B->iconSize();
    QRect box;
    int align = Qt::AlignCenter;
    if (qobject_cast<QCheckBox*>(B)) {
        box = B->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, B);
        align = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<QRadioButton*>(B)) {
        box = B->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, B);
        align = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<QPushButton*>(B)) {
        box = B->style()->subElementRect(QStyle::SE_PushButtonContents, &option, B);
    } else {
        box = B->rect().adjusted(3, 3, -3, -3);
        // A tool button puts its text at the left, just beside its icon.
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !B->icon().isNull())
            align = Qt::AlignLeft | Qt::AlignVCenter;
    }
    if (!B->icon().isNull() && !checkable)
        box.setLeft(box.left() + B->iconSize().width() + 4);
    TText t;
    t.Text = ShownText(B);
    t.Box = box;
    t.Need = QFontMetrics(B->font()).boundingRect(QRect(), Qt::TextShowMnemonic | align, B->text()).size();
    t.Drawn = InWindow(
        B, FWindow,
        QStyle::alignedRect(B->layoutDirection(), Qt::Alignment(align), t.Need.boundedTo(box.size()), box));
    t.Colors = {B->palette().color(B->foregroundRole())};
    Texts(B, {t}, what);
}

void TAudit::Header(QHeaderView* H) {
    QAbstractItemModel* model = H->model();
    if (!model)
        return;
    for (int visual = 0; visual < H->count(); ++visual) {
        const int section = H->logicalIndex(visual);
        if (H->isSectionHidden(section) || H->sectionSize(section) <= 0)
            continue;
        const QString text = model->headerData(section, H->orientation(), Qt::DisplayRole).toString();
        if (text.trimmed().isEmpty())
            continue;
        const int at = H->sectionViewportPosition(section);
        const QRect cell = H->orientation() == Qt::Horizontal
                               ? QRect(at, 0, H->sectionSize(section), H->height())
                               : QRect(0, at, H->width(), H->sectionSize(section));
        if (!H->viewport()->rect().intersects(cell))
            continue;
        const QVariant fontData = model->headerData(section, H->orientation(), Qt::FontRole);
        const QFont font = fontData.isValid() ? fontData.value<QFont>() : H->font();
        const QVariant colorData = model->headerData(section, H->orientation(), Qt::ForegroundRole);
        const QVariant alignData = model->headerData(section, H->orientation(), Qt::TextAlignmentRole);
        const Qt::Alignment align =
            alignData.isValid() ? Qt::Alignment(alignData.toInt()) : H->defaultAlignment();
        // The room the header's style leaves the text of the section.
        QStyleOptionHeader option;
        option.initFrom(H);
        option.rect = cell;
        option.section = section;
        option.text = text;
        option.orientation = H->orientation();
        option.textAlignment = align;
        option.fontMetrics = QFontMetrics(font);
        TText t;
        t.Text = text;
        t.Box = H->style()->subElementRect(QStyle::SE_HeaderLabel, &option, H);
        t.Need = QFontMetrics(font).boundingRect(QRect(), Qt::AlignCenter, text).size();
        t.Drawn =
            InWindow(H->viewport(), FWindow,
                     QStyle::alignedRect(H->layoutDirection(), align, t.Need.boundedTo(t.Box.size()), t.Box));
        t.Colors = {colorData.isValid() ? colorData.value<QBrush>().color()
                                        : H->palette().color(QPalette::ButtonText)};
        Texts(H, {t}, Name(H, text));
    }
}

void TAudit::View(QAbstractItemView* V) {
    QAbstractItemModel* model = V->model();
    if (!model || qobject_cast<QHeaderView*>(V))
        return;
    const QModelIndex root = V->rootIndex();
    const int rows = model->rowCount(root), columns = model->columnCount(root);
    if (rows <= 0 || columns <= 0)
        return;
    const QRect port = V->viewport()->rect();
    auto* table = qobject_cast<QTableView*>(V);
    auto* tree = qobject_cast<QTreeView*>(V);
    auto* list = qobject_cast<QListView*>(V);
    const auto rowHidden = [&](int r) {
        return (table && table->isRowHidden(r)) || (tree && tree->isRowHidden(r, root)) ||
               (list && list->isRowHidden(r));
    };
    const auto columnHidden = [&](int c) {
        return (table && table->isColumnHidden(c)) || (tree && tree->isColumnHidden(c)) ||
               (list && c != list->modelColumn());
    };
    int column = 0;
    while (column < columns && columnHidden(column))
        ++column;
    if (column == columns)
        return;

    // Every row and column in view, or the operator can scroll to it.
    QStringList away;
    if (!CanScroll(V, Qt::Vertical)) {
        int first = -1, count = 0;
        for (int r = 0; r < rows; ++r) {
            if (rowHidden(r))
                continue;
            const QRect cell = V->visualRect(model->index(r, column, root));
            if (cell.isEmpty() || (cell.top() >= port.top() && cell.bottom() <= port.bottom()))
                continue;
            if (first < 0)
                first = r;
            ++count;
        }
        if (count)
            away << QStringLiteral("%1 of %2 rows (the first is row %3)").arg(count).arg(rows).arg(first);
    }
    if (!CanScroll(V, Qt::Horizontal) && (table || tree)) {
        int count = 0;
        for (int c = 0; c < columns; ++c) {
            if (columnHidden(c))
                continue;
            const int x = table ? table->columnViewportPosition(c) : tree->columnViewportPosition(c);
            const int w = table ? table->columnWidth(c) : tree->columnWidth(c);
            if (w > 0 && (x < port.left() || x + w - 1 > port.right()))
                ++count;
        }
        if (count)
            away << QStringLiteral("%1 of %2 columns").arg(count).arg(columns);
    }
    if (!away.isEmpty())
        Add(TScreenCheck::RowsOutOfReach, V, Name(V),
            away.join(QStringLiteral(" and ")) +
                QStringLiteral(" lie outside its view of %1 x %2, which cannot be scrolled")
                    .arg(port.width())
                    .arg(port.height()));

    // The cells' texts: where the view's standard delegate draws them, where and in which
    // colour it puts them; a delegate of the program's own may draw them anywhere in the
    // cell and in any colour, so there the glyphs' colour is read from the picture.
    std::vector<QModelIndex> shown;
    if (table) {
        const int top = std::max(0, table->rowAt(port.top()));
        const int bottom = table->rowAt(port.bottom()) < 0 ? rows - 1 : table->rowAt(port.bottom());
        for (int r = top; r <= bottom; ++r)
            for (int c = 0; c < columns; ++c)
                if (!rowHidden(r) && !columnHidden(c))
                    shown.push_back(model->index(r, c, root));
    } else {
        for (QModelIndex i = V->indexAt(QPoint(port.left() + 1, port.top() + 1)); i.isValid();
             i = tree ? tree->indexBelow(i) : i.siblingAtRow(i.row() + 1)) {
            if (V->visualRect(i).top() > port.bottom())
                break;
            for (int c = 0; c < columns; ++c)
                if (!columnHidden(c))
                    shown.push_back(i.siblingAtColumn(c));
        }
    }
    const QItemSelectionModel* selection = V->selectionModel();
    for (const QModelIndex& i : shown) {
        QString text = i.data(Qt::DisplayRole).toString();
        if (Qt::mightBeRichText(text)) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
        const QRect cell = V->visualRect(i) & port;
        if (text.trimmed().isEmpty() || cell.isEmpty())
            continue;
        const bool selected = selection && selection->isSelected(i);
        const QVariant colorData = i.data(Qt::ForegroundRole);
        TText t;
        t.Text = text;
        t.Colors = {!selected && colorData.isValid()
                        ? colorData.value<QBrush>().color()
                        : V->palette().color(selected ? QPalette::HighlightedText : QPalette::Text)};
        QAbstractItemDelegate* delegate = V->itemDelegateForIndex(i);
        auto* styled = qobject_cast<QStyledItemDelegate*>(delegate);
        // By its C++ type: a delegate of the program's own need not declare a meta-object.
        if (!styled || typeid(*delegate) != typeid(QStyledItemDelegate)) {
            // A row cut by the view's edge may show none of its letters.
            const QRect whole = V->visualRect(i);
            if (whole.top() < port.top() || whole.bottom() > port.bottom())
                continue;
            // Somewhere inside the cell, clear of the grid's lines at its edges.
            t.Fit = false;
            t.Drawn = InWindow(V->viewport(), FWindow, cell.adjusted(2, 1, -2, -2));
            Texts(V, {t}, Name(V, text));
            continue;
        }
        // The cell as the delegate sets it up for drawing.
        QStyleOptionViewItem option;
        (V->*&TViewPeek::initViewItemOption)(&option);
        option.rect = V->visualRect(i);
        (styled->*&TDelegatePeek::initStyleOption)(&option, i);
        const QStyle* style = option.widget ? option.widget->style() : V->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, V) + 1;
        // Qt's default is to elide at the right end; eliding elsewhere is the program's choice.
        t.Fit = V->textElideMode() == Qt::ElideRight || V->textElideMode() == Qt::ElideNone;
        // The cell less its icon and check box, each with a margin, and the text's margins.
        QRect box = option.rect.adjusted(margin, 0, -margin, 0);
        if (option.features & QStyleOptionViewItem::HasDecoration)
            box.setLeft(box.left() + option.decorationSize.width() + 2 * margin);
        if (option.features & QStyleOptionViewItem::HasCheckIndicator)
            box.setLeft(box.left() + style->pixelMetric(QStyle::PM_IndicatorWidth, &option, V) + 2 * margin);
        t.Box = box;
        t.Need = option.fontMetrics
                     .boundingRect(QRect(0, 0, t.Box.width(), 100000),
                                   (option.features & QStyleOptionViewItem::WrapText ? Qt::TextWordWrap
                                                                                     : Qt::TextSingleLine),
                                   text)
                     .size();
        t.Drawn = InWindow(V->viewport(), FWindow,
                           QStyle::alignedRect(V->layoutDirection(), option.displayAlignment,
                                               t.Need.boundedTo(t.Box.size()), t.Box) &
                               cell);
        Texts(V, {t}, Name(V, text));
    }
}

void TAudit::Tabs(QTabBar* T) {
    Place(T, T->rect(), Name(T, QString()));
    const bool scrolls = T->usesScrollButtons();
    for (int i = 0; i < T->count(); ++i) {
        if (!T->isTabVisible(i))
            continue;
        const QRect tab = T->tabRect(i);
        const QString what = Name(T, WithoutMnemonics(T->tabText(i)));
        if (!scrolls && !T->rect().contains(tab))
            Add(TScreenCheck::OutOfView, T, what,
                QStringLiteral("its tab lies at %1 in a bar of %2 x %3 that does not scroll")
                    .arg(RectText(tab))
                    .arg(T->width())
                    .arg(T->height()));
        TText t;
        t.Text = WithoutMnemonics(T->tabText(i));
        const int space = T->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, T);
        t.Box = tab.adjusted(space / 2, 0, -space / 2, 0);
        t.Need = QFontMetrics(T->font()).boundingRect(QRect(), Qt::TextShowMnemonic, T->tabText(i)).size();
        // A bar that elides its tabs' texts does it by its own setting.
        t.Fit = T->elideMode() == Qt::ElideNone;
        t.Drawn = InWindow(T, FWindow,
                           QStyle::alignedRect(T->layoutDirection(), Qt::AlignCenter,
                                               t.Need.boundedTo(t.Box.size()), t.Box));
        const QColor own = T->tabTextColor(i);
        t.Colors = {own.isValid() ? own : T->palette().color(T->foregroundRole())};
        Texts(T, {t}, what);
    }
}

void TAudit::Edit(QWidget* W, const QString& Text, const QRect& Box, Qt::Alignment Align) {
    Place(W, W->rect(), Name(W, Text));
    if (Text.isEmpty())
        return;
    TText t;
    t.Text = Text;
    t.Fit = false;
    const QSize need = QFontMetrics(W->font()).size(Qt::TextSingleLine, Text).boundedTo(Box.size());
    t.Drawn = InWindow(W, FWindow, QStyle::alignedRect(W->layoutDirection(), Align, need, Box));
    t.Colors = {W->palette().color(QPalette::Text)};
    Texts(W, {t}, Name(W, Text));
}

std::vector<TScreenFinding> TAudit::Run() {
    const QRect screen = FWindow->screen() ? FWindow->screen()->geometry() : QRect();
    if (screen.isValid() && !screen.contains(FWindow->frameGeometry()))
        Add(TScreenCheck::OutOfView, FWindow, Describe(FWindow, FWindow->windowTitle()),
            QStringLiteral("the window lies at %1 on a screen of %2 x %3")
                .arg(RectText(FWindow->frameGeometry()))
                .arg(screen.width())
                .arg(screen.height()));
    QHash<const QWidget*, bool> stacked;
    const QList<QWidget*> all = FWindow->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (w->window() != FWindow || !w->isVisible() || StackedOutOfView(w, FWindow, stacked))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            Label(label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            Button(button);
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            Header(header);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            Place(view, view->rect(), Name(view));
            View(view);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            Tabs(tabs);
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            Edit(line, line->echoMode() == QLineEdit::Normal ? line->text() : line->displayText(),
                 line->contentsRect().adjusted(2, 0, -2, 0), line->alignment());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            Edit(combo, combo->isEditable() ? QString() : combo->currentText(),
                 combo->rect().adjusted(4, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter);
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            if (box->title().isEmpty())
                continue;
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            const QRect label =
                box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            TText t;
            t.Text = ShownText(box);
            t.Box = box->rect();
            t.Need = label.size();
            t.Drawn = InWindow(box, FWindow, label);
            t.Colors = {box->palette().color(QPalette::WindowText)};
            Place(box, label, Name(box));
            Texts(box, {t}, Name(box));
        } else if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                   qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                   dynamic_cast<TAggKnob*>(w) || qobject_cast<TSwitchToggle*>(w) ||
                   dynamic_cast<TCustomImageButton*>(w)) {
            Place(w, w->rect(), Name(w));
        }
    }
    Overlaps(all, stacked);
    Unpainted();
    Closing(all, stacked);
    PlatformColours();
    return std::move(FFindings);
}

// Controls the operator presses must not lie over each other (a press near the shared edge
// reaches the upper one), nor over a label's text.
void TAudit::Overlaps(const QList<QWidget*>& All, QHash<const QWidget*, bool>& Stacked) {
    std::vector<std::pair<QWidget*, QRect>> controls;
    for (QWidget* w : All) {
        if (w->window() != FWindow || !w->isVisible() || StackedOutOfView(w, FWindow, Stacked))
            continue;
        const bool pressed = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || dynamic_cast<TAggKnob*>(w) ||
                             qobject_cast<TSwitchToggle*>(w) || dynamic_cast<TCustomImageButton*>(w);
        if (!pressed || w->size().isEmpty())
            continue;
        controls.emplace_back(w, VisibleRect(w, FWindow));
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i].first;
            QWidget* b = controls[j].first;
            const QRect both = controls[i].second & controls[j].second;
            if (both.isEmpty() || a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // The one a press on the shared part reaches lies on top.
            QWidget* top = TopWidgetAt(FWindow, both.center(), nullptr);
            const bool aOnTop = top && (top == a || a->isAncestorOf(top));
            QWidget* under = aOnTop ? b : a;
            Add(TScreenCheck::Covered, under, Name(under),
                QStringLiteral("%1 lies over %2 of it").arg(Name(aOnTop ? a : b), RectText(both)));
        }
    // Nor over a label's text, nor under it.
    for (const auto& [label, text] : FLabelTexts)
        for (const auto& [control, place] : controls) {
            const QRect both = text & place;
            if (both.isEmpty() || control->isAncestorOf(label) || label->isAncestorOf(control))
                continue;
            Add(TScreenCheck::Covered, label, Name(label),
                QStringLiteral("its text and %1 share %2").arg(Name(control), RectText(both)));
        }
}

// Where the picture kept its first colour, no widget painted: the screen shows what was
// there before. Named by the widget on top there, looked at every few pixels.
void TAudit::Unpainted() {
    constexpr int step = 4;
    QHash<QWidget*, QRect> areas;
    for (int y = 0; y < FPicture.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(FPicture.constScanLine(y));
        for (int x = 0; x < FPicture.width(); x += step) {
            if (line[x] != kUnpainted)
                continue;
            QWidget* w = TopWidgetAt(FWindow, QPoint(x, y), nullptr);
            areas[w ? w : FWindow] |= QRect(x, y, step, step);
        }
    }
    for (auto it = areas.cbegin(); it != areas.cend(); ++it)
        Add(TScreenCheck::Unpainted, it.key(), Name(it.key()),
            QStringLiteral("leaves %1 unpainted").arg(RectText(*it & FWindow->rect())));
}

// A window opened over another (a dialog, a tool or busy window) is left by a touch on a
// control that closes it: on a touch panel there may be neither Esc nor a title bar. The
// main window (a plain window without a parent) is left through its pages, a popup by a
// press outside it.
void TAudit::Closing(const QList<QWidget*>& All, QHash<const QWidget*, bool>& Stacked) {
    const Qt::WindowType type = FWindow->windowType();
    // A window that a tap anywhere on it closes (the About window) marks itself.
    if (!OverAnother(FWindow) || type == Qt::Popup || type == Qt::ToolTip || ClosesByItself(FWindow) ||
        ClosesWindow(FWindow))
        return;
    QStringList unreached;
    for (QWidget* w : All) {
        if (w->window() != FWindow || !ClosesWindow(w))
            continue;
        const QString what = Name(w);
        if (!w->isVisible() || StackedOutOfView(w, FWindow, Stacked)) {
            unreached << what + QStringLiteral(" is hidden");
            continue;
        }
        if (!w->isEnabled()) {
            unreached << what + QStringLiteral(" is disabled");
            continue;
        }
        const QRect r = InWindow(w, FWindow, w->rect());
        if (CutsOff(w->parentWidget() ? w->parentWidget() : w, FWindow, r)) {
            unreached << what + QStringLiteral(" lies out of view");
            continue;
        }
        // Scrolled out of its view, it is reached once scrolled to.
        if (VisibleRect(w, FWindow).contains(r.center())) {
            QWidget* hit = ReachedAt(w, FWindow, w->rect().center());
            if (hit != w && !w->isAncestorOf(hit)) {
                unreached << what + QStringLiteral(" is covered");
                continue;
            }
        }
        return;
    }
    Add(TScreenCheck::NotClosable, FWindow, Describe(FWindow, FWindow->windowTitle()),
        unreached.isEmpty() ? QStringLiteral("no control of it closes it")
                            : QStringLiteral("no touch reaches a control that closes it: ") +
                                  unreached.join(QStringLiteral("; ")));
}

// A window over another takes the UI style's colours: where Qt paints a window, a button or
// a field in the platform's own colours (the program set none there), it shows the
// platform's light grey or white in whatever theme is in use. Named by the widget on top
// there, looked at every few pixels; a speck of such a colour (a check box's mark, a line)
// is left alone, and so are the parts that the program marks as keeping colours of their own
// on purpose (osOwnColours.h: a job's white message window, a white file list).
void TAudit::PlatformColours() {
    const TUIStyleManager* style = UIStyleManager.get();
    if (!style || !OverAnother(FWindow))
        return;
    // The platform's colours as the application has them and as its widget style makes
    // them, but for those the style in use has itself.
    std::vector<QRgb> platform;
    for (const QPalette& palette : {QApplication::palette(), QApplication::style()->standardPalette()})
        for (QPalette::ColorRole role :
             {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::AlternateBase}) {
            const QRgb colour = palette.color(QPalette::Active, role).rgb();
            const bool styles = std::any_of(
                UIStyleColorFields().begin(), UIStyleColorFields().end(),
                [&](const TUIStyleColorField& f) { return ColorToQColor(style->*f.Member).rgb() == colour; });
            if (!styles && std::find(platform.begin(), platform.end(), colour) == platform.end())
                platform.push_back(colour);
        }
    constexpr int step = 4;
    // Per widget: the samples where it is on top, and of those the ones in a platform colour
    // (counted per colour, to name the one it shows most).
    struct TCount {
        int All = 0;
        QHash<QRgb, int> Platform;
    };
    QHash<QWidget*, TCount> counts;
    for (int y = 0; y < FPicture.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(FPicture.constScanLine(y));
        for (int x = 0; x < FPicture.width(); x += step) {
            QWidget* w = TopWidgetAt(FWindow, QPoint(x, y), nullptr);
            TCount& c = counts[w ? w : FWindow];
            ++c.All;
            const QRgb p = line[x] | 0xFF000000;
            if (std::find(platform.begin(), platform.end(), p) != platform.end())
                ++c.Platform[p];
        }
    }
    // Less than a square of 32 pixels, or a fifth of what the widget shows, is a speck.
    constexpr int speck = 32 * 32 / (step * step);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (InOwnColours(it.key(), FWindow))
            continue;
        int most = 0, sum = 0;
        QRgb colour = 0;
        for (auto p = it->Platform.cbegin(); p != it->Platform.cend(); ++p) {
            sum += *p;
            if (*p > most) {
                most = *p;
                colour = p.key();
            }
        }
        if (sum < speck || sum * 5 < it->All)
            continue;
        Add(TScreenCheck::PlatformColours, it.key(), Name(it.key()),
            QStringLiteral("shows the platform's %1 over %2 % of it (%3 px^2), a colour the UI style in use "
                           "does not have")
                .arg(QColor(colour).name())
                .arg(100 * sum / it->All)
                .arg(sum * step * step));
    }
}

} // namespace

QWidget* PressReaches(QWidget* Control, QPoint At) {
    return ReachedAt(Control, Control->window(), At);
}

QString ScreenCheckName(TScreenCheck Check) {
    switch (Check) {
    case TScreenCheck::OutOfView:
        return QStringLiteral("out of view");
    case TScreenCheck::Covered:
        return QStringLiteral("covered");
    case TScreenCheck::TextCut:
        return QStringLiteral("text cut");
    case TScreenCheck::Ampersands:
        return QStringLiteral("literal &&");
    case TScreenCheck::LowContrast:
        return QStringLiteral("low contrast");
    case TScreenCheck::Blank:
        return QStringLiteral("blank button");
    case TScreenCheck::RowsOutOfReach:
        return QStringLiteral("rows out of reach");
    case TScreenCheck::Unpainted:
        return QStringLiteral("never painted");
    case TScreenCheck::NotClosable:
        return QStringLiteral("no touch closes it");
    case TScreenCheck::PlatformColours:
        return QStringLiteral("platform colours");
    }
    return QString();
}

QString TScreenFinding::Text() const {
    return QStringLiteral("%1: %2: %3").arg(ScreenCheckName(Check), Control, Detail);
}

double ContrastRatio(const QColor& A, const QColor& B) {
    const double a = Luminance(A), b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QString ShownText(const QWidget* Control) {
    if (const auto* agg = qobject_cast<const TAggButton*>(Control))
        return agg->ShowCaption() ? CaptionDisplayText(agg->text()) : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(Control))
        return WithoutMnemonics(button->text());
    if (const auto* label = qobject_cast<const QLabel*>(Control)) {
        if (IsRichText(label)) {
            QTextDocument doc;
            doc.setHtml(label->text());
            return doc.toPlainText();
        }
        return label->buddy() ? WithoutMnemonics(label->text()) : label->text();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(Control))
        return WithoutMnemonics(box->title());
    return QString();
}

QImage RenderScreen(QWidget* Window) {
    QImage picture(Window->size(), QImage::Format_RGB32);
    picture.fill(kUnpainted);
    // As the window's grab paints it; painting also lets the touch buttons note what they drew.
    Window->render(&picture, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return picture;
}

std::vector<TScreenFinding> AuditScreen(QWidget* Window, const QImage& Picture) {
    const QImage picture =
        (Picture.isNull() ? RenderScreen(Window) : Picture).convertToFormat(QImage::Format_RGB32);
    return TAudit(Window, picture).Run();
}

QString FindingsText(const std::vector<TScreenFinding>& Findings) {
    QStringList lines;
    for (const TScreenFinding& f : Findings)
        lines << f.Text();
    return lines.join(QLatin1Char('\n'));
}

} // namespace zctest

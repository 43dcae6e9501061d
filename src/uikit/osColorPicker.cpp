/*
 * Implements the touch colour picker and the dialog that hosts it. Two painted pick areas report
 * presses and left-button drags as points. The field maps x to hue 0..359 and y to saturation
 * 255..0 at full brightness; the bar maps y to brightness 255..0 at the kept hue and saturation.
 * Every choice, and every complete hex text, goes through SetColor, which stores the colour,
 * updates the marker values and calls ShowColor to refresh the swatch, the text and both areas.
 * CurrentColorChanged is emitted only when the RGB value differs. ShowColorChooser converts
 * between a $BBGGRR integer and QColor around a modal run of the dialog.
 */
#include "osColorPicker.h"

#include "osAggButtons.h"
#include "osTranslate.h"
#include "osWindowClosing.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

constexpr int kSwatchHeight = 48;
constexpr int kMarkerRadius = 8;
constexpr int kHexPointSize = 14;

// A painted area that reports where a finger presses or drags on it.
class TPickArea : public QWidget {
public:
    std::function<void(QPainter&)> Paint;
    std::function<void(const QPoint&)> Choose;

    explicit TPickArea(QWidget* Parent) : QWidget(Parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (Paint)
            Paint(painter);
    }
    void mousePressEvent(QMouseEvent* Event) override { Report(Event); }
    void mouseMoveEvent(QMouseEvent* Event) override {
        // Only moves with the left button held report a point, so hovering without a press chooses
        // nothing.
        if (Event->buttons() & Qt::LeftButton)
            Report(Event);
    }

private:
    void Report(QMouseEvent* Event) {
        if (Choose)
            Choose(Event->position().toPoint());
        Event->accept();
    }
};

// The place of a value 0..Max along a length, and back.
int Along(int Value, int Max, int Length) {
    // Maps a value 0..Max onto pixels 0..Length-1 using integer division; for example, hue 180 on
    // the 360-wide field gives 180*359/359 = 180. A length of 0 or 1 gives 0.
    return Length <= 1 ? 0 : Value * (Length - 1) / Max;
}
int ValueAt(int Position, int Max, int Length) {
    // Clamps first, so a drag past an edge chooses the end value; for example, y = 300 on the
    // 240-high field gives 239*255/239 = 255. Callers subtract from 255, so the top of each area
    // means full saturation or brightness.
    return Length <= 1 ? 0 : std::clamp(Position, 0, Length - 1) * Max / (Length - 1);
}

} // namespace

TColorPicker::TColorPicker(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("ColorPicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* areas = new QHBoxLayout();
    areas->setSpacing(12);
    layout->addLayout(areas);

    auto* field = new TPickArea(this);
    field->setObjectName(QStringLiteral("ColorField"));
    field->setFixedSize(FieldWidth, FieldHeight);
    field->Paint = [this, field](QPainter& Painter) {
        // Drawn for each paint: the field is small, and it follows no state but the marker.
        QImage image(field->size(), QImage::Format_RGB32);
        // Every paint sets 360*240 = 86,400 pixels one by one.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y,
                               QColor::fromHsv(ValueAt(x, 359, image.width()),
                                               255 - ValueAt(y, 255, image.height()), 255)
                                   .rgb());
        Painter.drawImage(0, 0, image);
        // The marker is placed from FHue and FSaturation, not from FColor, so a grey or black
        // keeps the place it was chosen at.
        const QPoint at(Along(FHue, 359, field->width()), Along(255 - FSaturation, 255, field->height()));
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setPen(QPen(Qt::black, 3));
        Painter.drawEllipse(at, kMarkerRadius, kMarkerRadius);
        Painter.setPen(QPen(Qt::white, 1.5));
        Painter.drawEllipse(at, kMarkerRadius, kMarkerRadius);
    };
    field->Choose = [this](const QPoint& At) { ChooseInField(At); };
    FField = field;
    areas->addWidget(field);

    auto* bar = new TPickArea(this);
    bar->setObjectName(QStringLiteral("ValueBar"));
    bar->setFixedSize(BarWidth, FieldHeight);
    bar->Paint = [this, bar](QPainter& Painter) {
        QLinearGradient gradient(0, 0, 0, bar->height());
        gradient.setColorAt(0, QColor::fromHsv(FHue, FSaturation, 255));
        gradient.setColorAt(1, Qt::black);
        Painter.fillRect(bar->rect(), gradient);
        const int y = Along(255 - FValue, 255, bar->height());
        // A black 5-pixel band under a white 3-pixel band, so the line shows against both light
        // and dark parts of the gradient.
        Painter.fillRect(0, y - 2, bar->width(), 5, Qt::black);
        Painter.fillRect(0, y - 1, bar->width(), 3, Qt::white);
    };
    bar->Choose = [this](const QPoint& At) { ChooseInBar(At.y()); };
    FValueBar = bar;
    areas->addWidget(bar);
    areas->addStretch(1);

    auto* chosen = new QHBoxLayout();
    chosen->setSpacing(12);
    layout->addLayout(chosen);
    FSwatch = new QWidget(this);
    FSwatch->setObjectName(QStringLiteral("Swatch"));
    FSwatch->setFixedSize(FieldWidth / 2, kSwatchHeight);
    FSwatch->setAutoFillBackground(true);
    chosen->addWidget(FSwatch);
    FHexEdit = new QLineEdit(this);
    FHexEdit->setObjectName(QStringLiteral("HexEdit"));
    FHexEdit->setFixedHeight(kSwatchHeight);
    QFont font = FHexEdit->font();
    font.setPointSize(kHexPointSize);
    FHexEdit->setFont(font);
    FHexEdit->setAlignment(Qt::AlignCenter);
    // The validator accepts partial text of up to six digits, so editingFinished can deliver an
    // incomplete value; HexEdited deals with that.
    FHexEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,6}")), FHexEdit));
    connect(FHexEdit, &QLineEdit::editingFinished, this, [this] { HexEdited(); });
    chosen->addWidget(FHexEdit, 1);
    // Fills the swatch and the text with the starting black before any colour is set.
    ShowColor();
}

TColorPicker::~TColorPicker() = default;

void TColorPicker::SetCurrentColor(const QColor& Color) {
    // The current hue is passed as the fallback, so setting a grey leaves the marker's hue where
    // it was. Invalid colours are ignored.
    if (Color.isValid())
        SetColor(Color, FHue);
}

void TColorPicker::ChooseInField(const QPoint& At) {
    const int hue = ValueAt(At.x(), 359, FField->width());
    // From black a tap on the field would change nothing one can see.
    const int value = FValue == 0 ? 255 : FValue;
    // Tapping the top row (y = 0) gives saturation 255, and tapping the bottom row gives 0.
    SetColor(QColor::fromHsv(hue, 255 - ValueAt(At.y(), 255, FField->height()), value), hue);
}

void TColorPicker::ChooseInBar(int Y) {
    // Hue and saturation are kept; for example, the top of the bar gives brightness 255 and the
    // bottom gives 0, which is black.
    SetColor(QColor::fromHsv(FHue, FSaturation, 255 - ValueAt(Y, 255, FValueBar->height())), FHue);
}

void TColorPicker::SetColor(const QColor& Color, int Hue) {
    const QColor rgb = Color.toRgb();
    // The comparison is made in RGB, so the same colour given in another colour spec does not emit
    // a change.
    const bool changed = rgb != FColor;
    FColor = rgb;
    int hue = -1, saturation = 0;
    // getHsv writes the brightness straight into FValue and reports hue -1 for a colour with no
    // hue.
    FColor.getHsv(&hue, &saturation, &FValue);
    // A grey has no hue of its own, black no saturation either: the markers stay.
    FHue = hue < 0 ? Hue : hue;
    if (FValue > 0)
        FSaturation = saturation;
    ShowColor();
    if (changed)
        emit CurrentColorChanged(FColor);
}

void TColorPicker::HexEdited() {
    QString text = FHexEdit->text().trimmed();
    if (!text.startsWith(QLatin1Char('#')))
        text.prepend(QLatin1Char('#'));
    // QColor also parses short forms such as "#abc", so the length test requires exactly "#" plus
    // six digits.
    const QColor typed(text);
    // An incomplete text shows the colour as it was.
    if (text.size() == 7 && typed.isValid())
        SetCurrentColor(typed);
    else
        ShowColor();
}

void TColorPicker::ShowColor() {
    const QColor color = CurrentColor();
    QPalette palette = FSwatch->palette();
    palette.setColor(QPalette::Window, color);
    FSwatch->setPalette(palette);
    // Also rewrites the text after a rejected entry, which puts back the last accepted colour.
    FHexEdit->setText(color.name().toUpper());
    FField->update();
    FValueBar->update();
}

TColorChooserView::TColorChooserView(const QString& Title, const QColor& Color, QWidget* Parent)
    : TTouchDialog(Title, Parent), FPicker(new TColorPicker(this)) {
    setObjectName(QStringLiteral("ColorChooserView"));
    FPicker->SetCurrentColor(Color);
    Body()->addWidget(FPicker);
    FOkButton = AddButton(QStringLiteral("Ok"), ZTr("OK"));
    FCancelButton = AddButton(QStringLiteral("Cancel"), ZTr("CANCEL"));
    connect(FOkButton->Action(), &QAction::triggered, this, &QDialog::accept);
    connect(FCancelButton->Action(), &QAction::triggered, this, &QDialog::reject);
    SetClosesWindow(FCancelButton);
    ApplyCurrentStyle();
    layout()->activate();
    // The dialog is fixed to its layout's height and to a width at least as wide as the button
    // row.
    setFixedSize(std::max(layout()->sizeHint().width(), ButtonRowWidth()), layout()->sizeHint().height());
    CentreOnScreen();
}

bool ShowColorChooser(const QString& Title, int32_t& Color) {
    // Color is read as $BBGGRR, with the low byte as red, then green, then blue, and the top byte
    // ignored; for example, 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
    const uint32_t c = uint32_t(Color);
    TColorChooserView view(Title, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)),
                           QApplication::activeWindow());
    if (view.exec() != QDialog::Accepted)
        return false;
    const QColor chosen = view.Picker()->CurrentColor();
    // Packs the colour back into the same order, with the top byte zero.
    Color = int32_t(uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16);
    return true;
}

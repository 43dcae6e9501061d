/*
 * Writes and reads a list of lines as a whole text file. Writing joins the lines with CR LF,
 * converts the text with AnsiTextToBytes and passes the bytes to WriteFileAtomic. Reading decodes
 * by byte-order mark, or else with AnsiBytesToText, and then splits on any line break.
 */
#include "osNGCExchangeText.h"
#include "osAnsiText.h"
#include "osAtomicFile.h"
#include <optional>
#include <QFile>
#include <QStringDecoder>

bool WriteExchangeTextFile(const QString& FileName, const QStringList& Lines) {
    QString text;
    for (const QString& line : Lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    QByteArray data;
    // A conversion failure returns before WriteFileAtomic is called, so the file on disk is not
    // touched.
    if (!AnsiTextToBytes(text, data))
        return false;
    return WriteFileAtomic(FileName, data);
}

bool ReadExchangeTextFile(const QString& FileName, QStringList& Lines) {
    Lines.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QString text;
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data);
    // Only data that starts with a UTF-8 or UTF-16 mark is decoded by the encoding the mark names;
    // anything else goes through AnsiBytesToText.
    if (bom &&
        (data.startsWith("\xEF\xBB\xBF") || data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))) {
        QStringDecoder decoder(*bom);
        text = decoder.decode(data);
        // If the decoded text still begins with U+FEFF, that character is removed so the first
        // line does not carry it.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        text = AnsiBytesToText(data);
    }
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            Lines.append(text.mid(start, i - start));
            // A CR directly followed by LF is one break; skipping the LF keeps it from ending an
            // extra empty line, so "a\r\nb" gives "a" and "b".
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Text after the last break forms the final line; "a\r\n" gives one line, not two.
    if (start < n)
        Lines.append(text.mid(start));
    return true;
}

QString TrimControl(const QString& Text) {
    qsizetype b = 0, e = Text.size();
    // Code 32 and below covers the blank, tab, CR, LF and the other control characters.
    while (b < e && Text.at(b).unicode() <= 32)
        ++b;
    while (e > b && Text.at(e - 1).unicode() <= 32)
        --e;
    return Text.mid(b, e - b);
}

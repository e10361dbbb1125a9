/*
 * Builds the fonts, text and pictures the settings report paints on its page painter. A picture
 * travels as JPEG bytes made by PdfJpeg and is decoded again by PdfDrawJpeg when it is drawn.
 */
#include "tools/pdfutils.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRect>

#include <algorithm>

QFont PdfFont(const QString& name, int size)
{
    QFont font;
    if (name == QLatin1String("Chinese")) {
        font.setFamily(QStringLiteral("WenQuanYi Micro Hei"));
    } else {
        font.setFamily(QStringLiteral("Liberation Sans"));
        font.setBold(true);
        font.setItalic(true);
    }
    // A size of 0 or below becomes 1, since a font's pixel size must be positive.
    font.setPixelSize(std::max(size, 1));
    return font;
}

void PdfDrawText(QPainter& doc, int x, int y, const QString& text)
{
    doc.drawText(QPoint(x, y), text);
}

QByteArray PdfJpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    // A failed encode gives an empty array rather than whatever part reached the buffer.
    return writer.write(picture) ? bytes : QByteArray();
}

bool PdfDrawJpeg(QPainter& doc, const QRect& box, const QByteArray& jpeg)
{
    const QImage picture = QImage::fromData(jpeg, "JPG");
    if (picture.isNull()) return false;
    doc.drawImage(box, picture);
    return true;
}

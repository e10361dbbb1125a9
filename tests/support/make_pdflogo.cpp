// Draws the program's logo of the race setup sheet (resources/pdflogo.jpg):
//   QT_QPA_PLATFORM=offscreen escdesk_make_pdflogo <file>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

int main(int argc, char** argv)
{
    // The QGuiApplication must exist before fonts are used for drawing text, so it comes before
    // any other step.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    // Twice the size it is shown at on the sheet (150 x 48), so the header stays sharp.
    QImage logo(300, 96, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient band(0, 0, 300, 0);
    band.setColorAt(0, QColor(0x10, 0x3a, 0x6e));
    band.setColorAt(1, QColor(0x1f, 0x7a, 0xc4));
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    // Inset by 2 pixels so the antialiased rounded edge is not cut off at the image border.
    p.drawRoundedRect(QRectF(2, 2, 296, 92), 14, 14);

    // A chequered flag corner and a bolt: racing and electric drive.
    const qreal cell = 10;
    // Four rows by three columns of 10-pixel cells from (16, 28), covering 30 by 40 pixels; a cell
    // with an even row plus column sum is dark, so the top-left one is dark.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            p.setBrush((row + col) % 2 ? QColor(Qt::white) : QColor(0x10, 0x10, 0x10));
            p.drawRect(QRectF(16 + col * cell, 28 + row * cell, cell, cell));
        }
    QPainterPath bolt;
    bolt.moveTo(70, 14);
    bolt.lineTo(52, 52);
    bolt.lineTo(66, 52);
    bolt.lineTo(58, 84);
    bolt.lineTo(84, 40);
    bolt.lineTo(70, 40);
    bolt.lineTo(80, 14);
    bolt.closeSubpath();
    p.setBrush(QColor(0xff, 0xc4, 0x1e));
    p.drawPath(bolt);

    p.setPen(Qt::white);
    // When Liberation Sans is not installed Qt substitutes another font, so the output may differ
    // between machines.
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(38);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.drawText(QRectF(96, 8, 200, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("escdesk"));
    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(17);
    sub.setBold(true);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(sub);
    p.setPen(QColor(0xff, 0xc4, 0x1e));
    p.drawText(QRectF(98, 56, 200, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("RACE SETUP"));
    // Painting has to end before the image is saved.
    p.end();

    // JPEG at quality 95; failing to write, for example to an unwritable path, exits with 1.
    if (!logo.save(QString::fromLocal8Bit(argv[1]), "JPG", 95)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

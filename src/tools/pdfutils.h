#pragma once
// Drawing helpers of the settings report on a PDF page painter.

#include <QByteArray>
#include <QFont>
#include <QString>

class QImage;
class QPainter;
class QRect;

// The report's two font names: "Chinese" is the CJK font the program
// installs (its glyphs are embedded with a text layer), any other name
// ("Arial-BoldItalic") a metric-compatible bold italic sans serif. The size
// is in page units.
QFont PdfFont(const QString& name, int size);
// Shows `text` with its baseline starting at (x, y) in the font last set.
void PdfDrawText(QPainter& doc, int x, int y, const QString& text);
// A picture as the report keeps it: a JPEG of quality 100; empty when it
// could not be encoded.
QByteArray PdfJpeg(const QImage& picture);
// Draws a JPEG scaled into the box; false when the bytes are no picture.
bool PdfDrawJpeg(QPainter& doc, const QRect& box, const QByteArray& jpeg);

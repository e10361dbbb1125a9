#pragma once
// Where the settings report puts its pictures and texts. The layout keys of
// lang.ini (section common) count from the lower left corner of the page,
// y upward, with picture offsets measured down from a top line; the painter
// counts from the upper left, y downward. Every position the report draws
// at comes from here, already in the painter's coordinates (one unit of the
// page is one device unit).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class IniFile;

// The page of the report in page units.
constexpr int ReportPageWidth = 2479;
constexpr int ReportPageHeight = 4508;
// The default height of a page picture: the page area less the bottom bar
// of the stored window layout (669 - 80).
constexpr int ReportPagePictureHeight = 589;

// A picture's box and the baseline point of its caption.
struct ReportPicture {
    QRect box;
    QPoint caption;
};

// A title or version line: baseline point, font size, and whether it uses
// the font for Chinese texts.
struct ReportLine {
    QPoint baseline;
    int size = 12;
    bool chinese = false;
};

class ReportLayout {
public:
    // Reads the margins from section common of `lang`; the other keys are
    // read as each picture is placed.
    explicit ReportLayout(const IniFile& lang);

    int Left() const { return m_left; }
    // The top line, counted from the bottom of the page.
    int Top() const { return m_top; }

    // The setup sheet header, scaled to the page width less both margins
    // with the height following the sheet panel's proportions.
    ReportPicture Header(QSize panel) const;
    // Parameter page n (from 1); pageWidth is the width of the page area.
    ReportPicture Page(int n, int pageWidth) const;
    // The curve editor of an item on page n; a frequency curve lies one
    // picture height and 100 units lower than a plot-grid curve.
    ReportPicture Curve(int n, QSize editor, bool frequency) const;
    // The head-speed calculator page.
    ReportPicture Calculator(int pageWidth) const;
    // lastHeight: height of the last picture drawn before the version line.
    ReportLine Title(bool chineseSelected) const;
    ReportLine Version(bool chineseSelected, int lastHeight) const;

private:
    int Key(const QString& name, int def) const;
    // A box given in layout-key terms (offsets from the left margin and down
    // from the top line), with its caption 60 units in from its left edge.
    ReportPicture Place(int x, int y, int w, int h) const;
    ReportLine Line(const QString& prefix, bool chineseSelected, int below) const;

    const IniFile& m_lang;
    int m_left;
    int m_top;
};

// Which controller models get the race setup sheet at the top of the report,
// and which get the head-speed calculator page.
bool ReportHasSetupSheet(const QString& model);
bool ReportHasCalculator(const QString& model);

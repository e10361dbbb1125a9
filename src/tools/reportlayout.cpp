/*
 * Turns the layout keys of lang.ini into painter positions for the report's pictures and text
 * lines. The constructor fixes the left margin and the top line. Each placing method then reads
 * its own keys, with defaults, and hands them to Place or Line, which convert them into painter
 * coordinates. The layout keeps a reference to the IniFile, which must outlive it.
 */
#include "tools/reportlayout.h"

#include "shell/inifile.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QString kCommon = QStringLiteral("common");

} // namespace

ReportLayout::ReportLayout(const IniFile& lang)
    : m_lang(lang),
      m_left(Key(QStringLiteral("export_left"), 138)),
      m_top(ReportPageHeight - Key(QStringLiteral("export_top"), 54))
{
}

int ReportLayout::Key(const QString& name, int def) const
{
    return m_lang.ReadInteger(kCommon, name, def);
}

ReportPicture ReportLayout::Place(int x, int y, int w, int h) const
{
    // Upper edge y below the top line; the painter's y grows downward.
    const int top = ReportPageHeight - (m_top - y);
    // m_top is the page height less export_top, so the upper edge is export_top + y: with the
    // default 54 and y = 1000 it is 1054. The caption shares that height, 60 units right of the
    // box's left edge.
    return {QRect(m_left + x, top, w, h), QPoint(m_left + x + 60, top)};
}

ReportPicture ReportLayout::Header(QSize panel) const
{
    const int w = ReportPageWidth - 2 * m_left;
    // An empty panel gives no picture rather than a division by zero.
    const int h = panel.width() > 0 ? static_cast<int>(std::trunc(double(w) * panel.height() / panel.width() - 80)) : 0;
    // With the default margin of 138 the width is 2479 − 276 = 2203. An 800 × 600 panel then gives
    // 2203 × 600 / 800 − 80 = 1572.25, truncated to 1572, and a result below 0 is clamped to 0.
    return Place(Key(QStringLiteral("export_header_x"), 0), Key(QStringLiteral("export_header_y"), 0), w,
                 std::max(h, 0));
}

ReportPicture ReportLayout::Page(int n, int pageWidth) const
{
    const QString key = QStringLiteral("export_tab%1_").arg(n);
    // By default the pages lie 500 units apart, starting at 1000: page 3 sits at 2000.
    return Place(Key(key + u'x', 5), Key(key + u'y', 500 * (n - 1) + 1000), Key(key + u'w', pageWidth),
                 Key(key + u'h', ReportPagePictureHeight));
}

ReportPicture ReportLayout::Curve(int n, QSize editor, bool frequency) const
{
    const QString key = QStringLiteral("export_img%1_").arg(n);
    const int y = Key(key + u'y', 500 * (n - 1) + 2000);
    const int h = Key(key + u'h', editor.height());
    // A frequency curve moves down by its height plus 100: y 2000 and h 300 put it at 2400.
    return Place(Key(key + u'x', 5), frequency ? y + h + 100 : y, Key(key + u'w', editor.width()), h);
}

ReportPicture ReportLayout::Calculator(int pageWidth) const
{
    return Place(Key(QStringLiteral("export_calc_x"), 5), Key(QStringLiteral("export_calc_y"), 5),
                 Key(QStringLiteral("export_calc_w"), pageWidth),
                 Key(QStringLiteral("export_calc_h"), ReportPagePictureHeight));
}

ReportLine ReportLayout::Line(const QString& prefix, bool chineseSelected, int below) const
{
    ReportLine line;
    line.size = Key(prefix + QStringLiteral("_size"), 12);
    line.chinese = m_lang.ReadBool(kCommon, prefix + QStringLiteral("_lang"), chineseSelected);
    const int x = Key(prefix + QStringLiteral("_x"), 5);
    const int y = Key(prefix + QStringLiteral("_y"), 5);
    // As in Place, the baseline is export_top + y, here pushed further down by `below`.
    line.baseline = QPoint(m_left + x, ReportPageHeight - (m_top - y - below));
    return line;
}

ReportLine ReportLayout::Title(bool chineseSelected) const
{
    return Line(QStringLiteral("export_title"), chineseSelected, 0);
}

ReportLine ReportLayout::Version(bool chineseSelected, int lastHeight) const
{
    return Line(QStringLiteral("export_version"), chineseSelected, lastHeight + 150);
}

bool ReportHasSetupSheet(const QString& model)
{
    static const QStringList exact = {QStringLiteral("AERO_ESC"),    QStringLiteral("AERO_ESC_HV"),
                                      QStringLiteral("MARINE_ESC"),  QStringLiteral("Corvelle_V3"),
                                      QStringLiteral("Corvelle_HV_V3"), QStringLiteral("KOLVIR_V5"),
                                      QStringLiteral("S.BUS2 Bridge")};
    static const QStringList contained = {QStringLiteral("Corvelle_HV_V4"), QStringLiteral("Corvelle_V4"),
                                          QStringLiteral("Corvelle_HV_V5"), QStringLiteral("Corvelle_V5")};
    // An exact match, or any listed part inside the name, removes the sheet; every other model, an
    // empty name included, gets it.
    if (exact.contains(model)) return false;
    for (const QString& part : contained)
        if (model.contains(part)) return false;
    return true;
}

bool ReportHasCalculator(const QString& model)
{
    return model == QLatin1String("AERO_ESC") || model == QLatin1String("AERO_ESC_HV");
}

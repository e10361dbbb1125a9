// The door to the curve and table editors: a click on a curve item (its
// last "custom" entry, or its table box once shown) opens the editor that
// fits the item; OK puts the edited table back into the box as hex text.

#include "shell/mainwindow.h"

#include "curves/curvetext.h"
#include "params/definition.h"
#include "params/itemkinds.h"
#include "params/pageplan.h"
#include "params/parampages.h"
#include "shell/logger.h"
#include "shell/uiservice.h"
#include "shell/widgets.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTextBrowser>

#include <cmath>

bool TfrmInterface::IsCurveTableBox(const QWidget* box) const
{
    if (!box || !box->objectName().startsWith(QLatin1String("eItem")) || !m_definition) return false;
    const int k = TagOf(box);
    if (k < 0 || k >= m_definition->itemCount || k >= ItemRecords) return false;
    return ControlOf(m_definition->items[static_cast<size_t>(k)].mode) == ItemControl::ComboCurve;
}

void TfrmInterface::itemClick(QWidget* sender)
{
    auto* box = qobject_cast<QLineEdit*>(sender);
    if (!box || !IsCurveTableBox(box)) return;
    const int k = TagOf(box);
    // The modal run lets the poll timer rebuild the pages and reload the
    // definition: work from a copy of the record.
    const ITEM item = m_definition->items[static_cast<size_t>(k)];
    const CurveEditorKind kind = ChooseCurveEditor(item.mode, item.advanced);
    const int bytes = CurveTableBytes(item.mode);
    if (kind == CurveEditorKind::None || bytes <= 0) return;

    std::optional<QByteArray> decoded = DecodeCurveTable(box->text(), bytes);
    if (!decoded) {
        // A damaged or foreign text: start from the table a new page holds.
        LOGLINE(QStringLiteral("%1 (item %2): the table text is not %3 bytes of hex; the editor starts from the initial table")
                    .arg(item.ename)
                    .arg(k)
                    .arg(bytes));
        const std::vector<uint8_t> initial = InitialCurveTable(*m_definition, k, IsChinese());
        decoded = QByteArray(reinterpret_cast<const char*>(initial.data()), static_cast<qsizetype>(initial.size()));
        if (decoded->size() != bytes) decoded = QByteArray(bytes, '\0');
    }
    QByteArray table = *decoded;
    std::array<uint8_t, 256> points = m_curvePoints;

    const QPointer<QLineEdit> guard(box);
    const int build = m_pageBuilds;
    bool ok = false;
    switch (kind) {
    case CurveEditorKind::Curve256: ok = OpenCurve256Editor(k, item, table, points); break;
    case CurveEditorKind::Curve64: ok = OpenCurve64Editor(k, item, table, points); break;
    case CurveEditorKind::Graph: ok = OpenGraphEditor(k, item, table); break;
    case CurveEditorKind::Graph2: ok = OpenGraph2Editor(k, item, table); break;
    case CurveEditorKind::Adjust: ok = OpenAdjustEditor(k, item, table); break;
    case CurveEditorKind::None: break;
    }
    if (!ok) return;
    if (!guard || build != m_pageBuilds) {
        // The pages were built anew while the editor was open: the box the
        // result belonged to is gone, and the new one holds the device's table.
        LOGLINE(QStringLiteral("%1 (item %2): the pages were rebuilt while the editor was open; the edit is dropped")
                    .arg(item.ename)
                    .arg(k));
        return;
    }
    if (table.size() != bytes) return;
    guard->setText(CurveTableText(table));
    m_curvePoints = points;
    // The edit would otherwise look written after Write ESC.
    if (m_connected && !WriteCarriesCurveTables(m_escInfo.model, m_escInfo.hardware))
        Ui().MessageBox(this,
                        LangText(QStringLiteral("curve_not_written"),
                                 QStringLiteral("This ESC's settings hold no curve tables: the edited table is not "
                                                "written to the ESC.")),
                        LangText(QStringLiteral("InfoTitle"), QStringLiteral("Information")), UiService::Icon::Information);
}

void TfrmInterface::PrepareCurveEditor(QWidget* editor)
{
    Panel6->hide();
    web->move(2000, web->y());
    const QRect frame = frameGeometry();
    const int left = static_cast<int>(std::trunc(frame.x() + Panel1->width() + 15.0));
    // Just below the title and menu bars.
    const int top = frame.y() + (frame.height() - height()) + (menuBar() ? menuBar()->height() : 0);
    editor->move(left, top);
}

bool TfrmInterface::RunCurveEditor(QDialog* editor)
{
    if (m_snapshotMode) {
        editor->show();
        return false;
    }
    return Ui().ExecModal(editor) == QDialog::Accepted;
}

void TfrmInterface::RestoreHelpPanel()
{
    Panel6->show();
    web->move(800, web->y());
}

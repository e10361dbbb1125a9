// File menu: the settings report, a one-page PDF with a picture of every
// parameter page, of every plot-grid curve, of the head-speed calculator for
// fixed-wing controllers and, for car controllers, the race setup sheet the
// user fills in first. Each view is put on the screen and captured.

#include "shell/mainwindow.h"

#include "curves/frmcurve256.h"
#include "curves/frmcurve64.h"
#include "curves/frmgraph.h"
#include "params/definition.h"
#include "params/itemkinds.h"
#include "shell/inputhold.h"
#include "shell/logger.h"
#include "shell/scopeexit.h"
#include "shell/uiservice.h"
#include "shell/widgets.h"
#include "tools/frminput.h"
#include "tools/pdfutils.h"
#include "tools/reportlayout.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

// Deletes an editor the report left open and forgets it.
template <class Form>
bool FreeEditor(Form*& form)
{
    if (!form) return false;
    delete form;
    form = nullptr;
    return true;
}

} // namespace

QLineEdit* TfrmInterface::CurveTableBoxOnPages(int item) const
{
    // Controls of an earlier build may still wait for their deletion: look
    // only into the pages shown now.
    const QString name = QStringLiteral("eItem%1").arg(item);
    for (size_t n = 2; n <= 7; ++n)
        if (QWidget* page = tabLayout[n])
            if (auto* box = page->findChild<QLineEdit*>(name)) return IsCurveTableBox(box) ? box : nullptr;
    return nullptr;
}

void TfrmInterface::CloseSnapshotEditors()
{
    bool closed = FreeEditor(m_graphForm);
    closed = FreeEditor(m_graph2Form) || closed;
    closed = FreeEditor(m_curve256Form) || closed;
    closed = FreeEditor(m_curve64Form) || closed;
    if (closed) RestoreHelpPanel();
}

void TfrmInterface::ShowReportPage(int entry, TNavEntry* page)
{
    ListBox1->SetItemIndex(entry);
    ListBoxItemClick(page);
    repaint();
}

QByteArray TfrmInterface::CapturePageArea()
{
    // The window's page area beside the navigation panel, as it shows now.
    const QRect area(Panel1->width(), 0, Panel3->width(), Panel3->height());
    return PdfJpeg(centralWidget()->grab(area).toImage());
}

void TfrmInterface::Print1Click()
{
    if (SettingsFileBusy()) return;
    // Every way out, also an abandoned or failed report, leaves no editor
    // open, the snapshot mode off, the poll timer running again and the
    // first page shown. The timer stands back meanwhile: a tick could
    // rebuild the pages the report is switching through.
    const bool wasSending = m_hSending;
    m_hSending = true;
    const ScopeExit restore([this, wasSending] {
        CloseSnapshotEditors();
        m_snapshotMode = false;
        m_hSending = wasSending;
        ShowReportPage(0, ListBoxItem[1]);
    });

    if (m_definition->tabCount < 1) return;
    QString path = Ui().SaveFileName(this, Print1->text().remove(u'&'), QString(),
                                     QStringLiteral("PDF Config File (*.pdf)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");

    // Written beside the target and renamed over it only once complete: an
    // abandoned or failed report leaves an earlier file as it was.
    QSaveFile file(path);
    const auto fail = [this, &file] {
        ShowMessageText(LangText(QStringLiteral("report_fail"), QStringLiteral("The report could not be written: %1"))
                            .arg(file.errorString()),
                        1);
    };
    if (!file.open(QIODevice::WriteOnly)) {
        fail();
        return;
    }

    std::optional<SetupSheetResult> sheet;
    if (ReportHasSetupSheet(QString::fromLocal8Bit(m_escInfo.model))) {
        sheet = RunSetupSheet(path);
        if (!sheet->accepted) return;   // abandoned: the temporary file goes with `file`
    }

    QPdfWriter writer(&file);
    writer.setResolution(72);   // one page unit is one point and one device unit
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(ReportPageWidth, ReportPageHeight), QPageSize::Point,
                                               QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF()));
    writer.setCreator(QCoreApplication::applicationName());
    QPainter doc;
    if (!doc.begin(&writer)) {
        fail();
        return;
    }
    const SharedIni lang = LangIni();
    const ReportLayout layout(*lang);
    const bool chinese = IsChinese();
    const QFont captionFont = chinese ? PdfFont(QStringLiteral("Chinese"), 34)
                                      : PdfFont(QStringLiteral("Arial-BoldItalic"), 38);
    int lastHeight = 0;
    const auto draw = [&](const ReportPicture& at, const QByteArray& jpeg, const QString& caption) {
        if (!PdfDrawJpeg(doc, at.box, jpeg)) return false;
        lastHeight = at.box.height();
        if (!caption.isNull()) {
            doc.setFont(captionFont);
            PdfDrawText(doc, at.caption.x(), at.caption.y(), caption);
        }
        return true;
    };

    // The window gets a turn between the larger steps (showing a page,
    // capturing it, each curve, the calculator, the end of the document), so
    // that it keeps painting and answering; meanwhile the user's input to it
    // is refused, the poll timer and device notices wait for m_hSending, and
    // a close is not taken while it is set.
    const InputHold hold(this, QStringLiteral("the settings report is being written"));
    const auto turn = [this] { PumpMessages(); };

    bool pictures = true;
    if (sheet) pictures = draw(layout.Header(sheet->panelSize), sheet->headerJpeg, QString());

    const VERSION& def = *m_definition;
    const int pages = std::min<int>(def.tabCount, TabRecords);
    for (int n = 1; n <= pages && pictures; ++n) {
        const TAB& tab = def.tabs[static_cast<size_t>(n - 1)];
        // A page shown for the first time takes its looks then: a turn of its own.
        turn();
        ShowReportPage(n, ListBoxItem[static_cast<size_t>(n + 1)]);
        turn();
        pictures = draw(layout.Page(n, Panel3->width()), CapturePageArea(), chinese ? tab.cname : tab.ename);
    }

    for (int n = 1; n <= pages && pictures; ++n) {
        for (const GroupEntry& entry : ParseGroupList(def.tabs[static_cast<size_t>(n - 1)].group)) {
            const std::optional<int> i = DefinedItem(entry, *m_definition);
            if (!i) continue;
            const ITEM item = m_definition->items[static_cast<size_t>(*i)];
            const bool frequency = item.mode == 12;
            if (item.mode != 8 && item.mode != 9 && !frequency) continue;
            // No turn while the editor is open: it would take the user's input.
            turn();
            QLineEdit* box = CurveTableBoxOnPages(*i);
            if (!box) continue;
            ShowReportPage(n, ListBoxItem[static_cast<size_t>(n + 1)]);
            m_snapshotMode = true;
            itemClick(box);
            // An item with advanced curves opens a key-point chart editor,
            // which the report does not show: it is closed again and the
            // item gets no picture, as does an editor that stayed closed.
            QWidget* editor = frequency ? static_cast<QWidget*>(m_graph2Form) : static_cast<QWidget*>(m_graphForm);
            if (editor) {
                editor->repaint();
                pictures = draw(layout.Curve(n, editor->size(), frequency), PdfJpeg(editor->grab().toImage()),
                                chinese ? item.cname : item.ename);
            }
            CloseSnapshotEditors();
            Panel6->show();
            m_snapshotMode = false;
            if (!pictures) break;
        }
    }

    if (pictures && ReportHasCalculator(QString::fromLocal8Bit(m_escInfo.model))) {
        turn();
        ShowReportPage(ListBox1->IndexOf(ListBoxItem[10]), ListBoxItem[10]);
        pictures = draw(layout.Calculator(Panel3->width()), CapturePageArea(),
                        LangText(QStringLiteral("TabCale"), QString::fromUtf8("速度计算")));
    }

    const auto drawLine = [&](const ReportLine& line, const QString& text) {
        if (text.isEmpty()) return;
        doc.setFont(PdfFont(line.chinese ? QStringLiteral("Chinese") : QStringLiteral("Arial-BoldItalic"), line.size));
        PdfDrawText(doc, line.baseline.x(), line.baseline.y(), text);
    };
    drawLine(layout.Title(chinese), LangText(QStringLiteral("export_title"), QString()));
    drawLine(layout.Version(chinese, lastHeight), LangText(QStringLiteral("export_version"), QString()));

    turn();
    const bool ended = doc.end();
    if (!pictures) {
        // A capture that could not be encoded would leave a hole in the sheet.
        LOGLINE(QStringLiteral("The report was not written: a picture could not be encoded"));
        ShowMessageText(LangText(QStringLiteral("report_picture_fail"),
                                 QStringLiteral("The report was not written: a picture of the window could not be made.")),
                        1);
        return;
    }
    if (!ended || file.error() != QFileDevice::NoError || !file.commit()) fail();
}

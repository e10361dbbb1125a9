// The data recorder page: a recorder file loaded into the sample table and
// the statistics grid. The page never talks to the device.

#include "shell/mainwindow.h"

#include "curves/plotgridwidget.h"
#include "shell/uiservice.h"
#include "tools/recorderfile.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// Makes a read-only grid with one column per header, a 21-pixel row height and the given number of
// empty rows.
QTableWidget* MakeGrid(QWidget* parent, const QString& name, const QStringList& headers, int rows)
{
    // The rows come after the row header is hidden: a visible one sizes
    // itself over every row as each is added.
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(21);
    grid->setRowCount(rows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

// Every button sits on one line at y 456, 100 by 28 pixels; the x values 10, 120, 230 and 340
// leave 10 pixels between neighbours.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, int x, bool enabled)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, 456, 100, 28);
    b->setEnabled(enabled);
    return b;
}

// Each call makes a new item; the grid owns it and deletes any item that stood in that cell
// before.
void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    grid->setItem(row, column, new QTableWidgetItem(text));
}

} // namespace

void TfrmInterface::BuildRecorderPage()
{
    QWidget* p = tabLayout[9];
    TabControl1 = new QTabWidget(p);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setGeometry(10, 10, 570, 320);
    // Made without a parent: addTab gives it the tab widget as parent. Its 100 rows are replaced
    // by the sample count on each load.
    StringGrid1 = MakeGrid(nullptr, QStringLiteral("StringGrid1"),
                           {QString(), QString::fromUtf8("转速"), QString::fromUtf8("电压"), QString::fromUtf8("电流")}, 100);
    PlotGrid1 = new TPlotGrid;
    PlotGrid1->setObjectName(QStringLiteral("PlotGrid1"));
    PlotGrid1->SetMarks(25, 10);
    TabControl1->addTab(StringGrid1, QString::fromUtf8("表格"));
    TabControl1->addTab(PlotGrid1, QString::fromUtf8("图表"));
    TabControl1->setCurrentIndex(1);   // the chart tab shows first

    StringGrid2 = MakeGrid(p, QStringLiteral("StringGrid2"),
                           {QString(), QString::fromUtf8("最小值"), QString::fromUtf8("最大值"), QString::fromUtf8("平均值")}, 3);
    StringGrid2->setGeometry(10, 340, 570, 100);
    // Column 0 is hidden, so the statistics go into columns 1 to 3.
    StringGrid2->setColumnHidden(0, true);

    btnLoad = MakeButton(p, QStringLiteral("btnLoad"), QString::fromUtf8("载入"), 10, true);
    // Start, Save and Print stay disabled, and only Load gets a handler.
    btnStart = MakeButton(p, QStringLiteral("btnStart"), QStringLiteral("Start"), 120, false);
    btnSave = MakeButton(p, QStringLiteral("btnSave"), QStringLiteral("Save"), 230, false);
    btnPrint = MakeButton(p, QStringLiteral("btnPrint"), QStringLiteral("Print"), 340, false);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmInterface::btnLoadClick);
}

void TfrmInterface::btnLoadClick()
{
    // The dialog opens at the last chosen file.
    const QString path = Ui().OpenFileName(this, btnLoad->text(), m_recorderFileName, QStringLiteral("INI File (*.txt)"));
    if (path.isEmpty()) return;
    // Kept even if the load below fails, so the next dialog opens there again.
    m_recorderFileName = path;

    const ChosenFileTexts texts{
        QStringLiteral("recorder_not_file"), QStringLiteral("\"%1\" is not a regular file and was not loaded."),
        QStringLiteral("recorder_file_too_large"),
        QStringLiteral("The file is too large to be a recorder file and was not loaded."),
        QStringLiteral("recorder_read_fail"), QStringLiteral("The file could not be read: %1")};
    // On failure ReadChosenFile has already shown its message.
    const std::optional<QByteArray> bytes = ReadChosenFile(path, MaxRecorderFileSize, texts);
    if (!bytes) return;
    const RecorderFile recording = ReadRecorderFile(*bytes);
    // A refused recording leaves both grids as they were. TooLarge reuses the file-size text; any
    // other failing status gets the sample-count text.
    if (recording.status != RecorderFile::Status::Ok) {
        ShowMessageText(recording.status == RecorderFile::Status::TooLarge
                            ? LangText(texts.tooLargeKey, texts.tooLarge)
                            : LangText(QStringLiteral("recorder_too_large"),
                                       QStringLiteral("The file holds more than any recording (at most %1 samples) "
                                                      "and was not loaded."))
                                  .arg(MaxRecorderSamples),
                        1);
        return;
    }

    const int rows = static_cast<int>(recording.samples.size());
    // Painting is held back while the rows are filled, then allowed again at once.
    StringGrid1->setUpdatesEnabled(false);
    StringGrid1->clearContents();
    // A recording with no samples leaves the table with no rows.
    StringGrid1->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        // Rows are numbered from 1, and the texts must hold at least four cells.
        const QStringList cells = RecorderRowTexts(i + 1, recording.samples[static_cast<size_t>(i)]);
        for (int c = 0; c < 4; ++c) SetCell(StringGrid1, i, c, cells[c]);
    }
    StringGrid1->setUpdatesEnabled(true);
    // The statistics are read row by row, three to a row: row 1, column 2 is index 1·3+2 = 5,
    // shown in grid column 3.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) SetCell(StringGrid2, r, c + 1, recording.statistics[static_cast<size_t>(r * 3 + c)]);
}

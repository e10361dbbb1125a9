// The File menu's settings report through the real window against the
// simulated controllers, read back with the PDF tools: the page, its
// pictures, the texts and fonts, the race setup sheet for the car
// controllers, and what an abandoned or failed report leaves behind.

#include "sectionsfixture.h"
#include "userevents.h"

#include "curves/frmcurve256.h"
#include "curves/frmgraph.h"
#include "params/definition.h"
#include "params/itemkinds.h"
#include "shell/inifile.h"
#include "shell/widgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Items of the Corvelle V5 section: a throttle curve and a frequency curve.
constexpr int ThrottleCurve = 17;

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One line of `pdfimages -list`.
struct PdfImage {
    int width = 0;
    int height = 0;
    QString encoding;
};

class Report : public SectionsFixture {
protected:
    void SetUp() override
    {
        for (const char* tool : {"pdfinfo", "pdfimages", "pdftotext", "pdffonts"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " (poppler-utils) is not installed; ./dev.sh installs it";
    }

    QString Tool(const QString& program, QStringList args)
    {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString Info(const QString& pdf) { return Tool(QStringLiteral("pdfinfo"), {pdf}); }
    // In drawing order: pictures may overlap where the layout keys say so.
    QString Text(const QString& pdf) { return Tool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}); }
    // The lower edge of the first word `word` in the text layer, from the top
    // of the page; captions of one font share it relative to their baseline.
    std::optional<double> Baseline(const QString& pdf, const QString& word)
    {
        const QString html = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        const QRegularExpression re(QStringLiteral("yMax=\"([0-9.]+)\">%1</word>").arg(QRegularExpression::escape(word)));
        const QRegularExpressionMatch m = re.match(html);
        if (!m.hasMatch()) return std::nullopt;
        return m.captured(1).toDouble();
    }
    QString Fonts(const QString& pdf) { return Tool(QStringLiteral("pdffonts"), {pdf}); }
    std::vector<PdfImage> Images(const QString& pdf)
    {
        std::vector<PdfImage> out;
        const QStringList lines = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n');
        // Two header lines, then: page num type width height color comp bpc enc ...
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(u' ', Qt::SkipEmptyParts);
            if (f.size() < 9) continue;
            out.push_back({f[3].toInt(), f[4].toInt(), f[8]});
        }
        return out;
    }

    // Connects the personality's controller and shows the window.
    void Start(const QString& personality, int lang = 0)
    {
        UseShippedFilesIn(lang);
        ASSERT_TRUE(Connect(personality));
        Window().show();
    }

    // File > Print Setting, answering the save dialog with `path` (empty: cancel).
    void Print(const QString& path)
    {
        ui.fileNames.clear();
        if (!path.isEmpty()) ui.fileNames = {path};
        Window().Print1->trigger();
    }

    // The setup sheet answered by pressing one of its buttons.
    void AnswerSheet(const char* button, const std::function<void(QDialog*)>& before = {})
    {
        ui.dialogHooks[QStringLiteral("frmInput")] = [this, button, before](QDialog* sheet) {
            ++m_sheets;
            if (before) before(sheet);
            auto* b = sheet->findChild<QPushButton*>(QString::fromLatin1(button));
            ASSERT_NE(b, nullptr) << button;
            QTest::mouseClick(b, Qt::LeftButton);
        };
    }

    // Pictures the pages give: one per page, one per plot-grid curve that
    // opens (items of modes 8, 9 and 12 without advanced curves).
    int CurveItems()
    {
        int n = 0;
        const VERSION& def = Definition();
        for (int k = 0; k < def.itemCount; ++k) {
            const ITEM& it = def.items[static_cast<size_t>(k)];
            if ((it.mode == 8 || it.mode == 9 || it.mode == 12) && !it.advanced && Control<QWidget>(QStringLiteral("eItem%1").arg(k)))
                ++n;
        }
        return n;
    }

    QStringList PageTitles(bool chinese)
    {
        QStringList titles;
        const VERSION& def = Definition();
        for (int n = 0; n < def.tabCount; ++n) titles << (chinese ? def.tabs[static_cast<size_t>(n)].cname : def.tabs[static_cast<size_t>(n)].ename);
        return titles;
    }

    // The report ends with the first page shown and nothing of the
    // snapshot left: no editor, no snapshot mode, the poll timer back.
    void ExpectBackOnFirstPage()
    {
        TfrmInterface& w = Window();
        EXPECT_EQ(w.ListBox1->ItemIndex(), 0);
        EXPECT_TRUE(w.tabLayout[1]->isVisible());
        for (size_t n = 2; n <= 10; ++n) EXPECT_FALSE(w.tabLayout[n]->isVisible()) << n;
        EXPECT_FALSE(w.m_snapshotMode);
        EXPECT_FALSE(w.m_hSending);
        EXPECT_EQ(w.m_graphForm, nullptr);
        EXPECT_EQ(w.m_graph2Form, nullptr);
        EXPECT_EQ(w.m_curve256Form, nullptr);
        EXPECT_EQ(w.m_curve64Form, nullptr);
        for (QDialog* d : w.findChildren<QDialog*>()) EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
    }

    // The texts of the program's message window.
    QStringList Messages()
    {
        QStringList out;
        for (const RecordingUi::Shown& s : ui.shown)
            if (s.kind == QLatin1String("modal") && !s.text.isEmpty()) out << s.text;
        return out;
    }
    QString Pdf(const char* name) { return SideFolder() + QString::fromLatin1(name); }
    int m_sheets = 0;
};

TEST_F(Report, CarControllerGetsSheetHeaderPagesAndCurvesOnOnePage)
{
    Start(QStringLiteral("card-road-a"));
    int framesDuringSheet = -1;
    AnswerSheet("btnOk", [this, &framesDuringSheet](QDialog*) {
        // The poll timer stands back while the report runs.
        const size_t before = HostPayloads().size();
        Tick(3);
        framesDuringSheet = static_cast<int>(HostPayloads().size() - before);
    });
    const QString pdf = Pdf("road.pdf");
    Print(pdf);
    ASSERT_EQ(m_sheets, 1);
    EXPECT_EQ(framesDuringSheet, 0);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();

    const QString info = Info(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+2479 x 4508 pts\\n")))) << info.toStdString();

    const std::vector<PdfImage> images = Images(pdf);
    const int pages = Definition().tabCount;
    const int curves = CurveItems();
    ASSERT_GT(curves, 0);
    ASSERT_EQ(static_cast<int>(images.size()), 1 + pages + curves);
    for (const PdfImage& im : images) EXPECT_EQ(im.encoding, QStringLiteral("jpeg"));
    // The header is the sheet's panel, then the page area of each page.
    EXPECT_GT(images[0].width, images[0].height);
    for (int n = 1; n <= pages; ++n) {
        EXPECT_EQ(images[static_cast<size_t>(n)].width, Window().Panel3->width()) << n;
        EXPECT_EQ(images[static_cast<size_t>(n)].height, Window().Panel3->height()) << n;
    }

    const QString text = Text(pdf);
    for (const QString& title : PageTitles(false)) EXPECT_TRUE(text.contains(title)) << title.toStdString();
    const VERSION& def = Definition();
    for (int k = 0; k < def.itemCount; ++k) {
        const ITEM& it = def.items[static_cast<size_t>(k)];
        if (it.mode == 8 || it.mode == 9) {
            EXPECT_TRUE(text.contains(it.ename)) << it.ename.toStdString();
        }
    }
    EXPECT_TRUE(Fonts(pdf).contains(QStringLiteral("LiberationSans-BoldItalic")));
    ExpectBackOnFirstPage();
}

TEST_F(Report, ChineseCaptionsUseTheEmbeddedCjkFontWithATextLayer)
{
    Start(QStringLiteral("card-road-a"), 1);
    ASSERT_TRUE(Chinese());
    AnswerSheet("btnOk");
    const QString pdf = Pdf("chinese.pdf");
    Print(pdf);
    const QString text = Text(pdf);
    for (const QString& title : PageTitles(true)) EXPECT_TRUE(text.contains(title)) << title.toStdString();
    // name type encoding emb sub uni: embedded, with a ToUnicode map.
    const QStringList fonts = Fonts(pdf).split(u'\n');
    const auto cjk = std::find_if(fonts.begin(), fonts.end(), [](const QString& l) { return l.contains(QLatin1String("WenQuanYi")); });
    ASSERT_NE(cjk, fonts.end()) << Fonts(pdf).toStdString();
    const QStringList f = cjk->split(u' ', Qt::SkipEmptyParts);
    ASSERT_GE(f.size(), 7);
    EXPECT_EQ(f[f.size() - 5], QStringLiteral("yes")) << cjk->toStdString();   // emb
    EXPECT_EQ(f[f.size() - 3], QStringLiteral("yes")) << cjk->toStdString();   // uni
    ExpectBackOnFirstPage();
}

TEST_F(Report, FixedWingControllerGetsTheCalculatorAndNoSheet)
{
    Start(QStringLiteral("card-heli-a"));
    AnswerSheet("btnOk");
    const QString pdf = Pdf("heli.pdf");
    Print(pdf);
    EXPECT_EQ(m_sheets, 0);
    const std::vector<PdfImage> images = Images(pdf);
    ASSERT_EQ(static_cast<int>(images.size()), Definition().tabCount + CurveItems() + 1);
    // The last picture is the calculator page, with its caption.
    EXPECT_EQ(images.back().width, Window().Panel3->width());
    EXPECT_TRUE(Text(pdf).contains(QStringLiteral("Speed Calculator")));
    ExpectBackOnFirstPage();
}

// The controller with throttle and frequency curves (no setup sheet), in
// the settings mode that shows every item. Without advanced curves they
// open plot grids and are pictured, a frequency curve one picture height
// and 100 units below the plot-grid curve of its page.
// The text layer holds the captions in drawing order and nothing else; the
// title and version lines come only with a text.
TEST_F(Report, TitleAndVersionLinesOnlyWithTheirTexts)
{
    for (const bool withTexts : {false, true}) {
        SCOPED_TRACE(withTexts ? "with texts" : "without");
        window.reset();
        Start(QStringLiteral("card-heli-a"));
        if (withTexts)
            EditLangIni([](QByteArray& text) {
                text.replace("[common]", "[common]\r\nengexport_title=Club night\r\nengexport_version=Sheet 7\r\n");
            });
        Window().ApplyLanguage();
        const QString pdf = Pdf("lines.pdf");
        Print(pdf);
        ASSERT_EQ(CurveItems(), 0);
        QStringList expected = PageTitles(false);
        expected << QStringLiteral("Speed Calculator");
        if (withTexts) expected << QStringLiteral("Club night") << QStringLiteral("Sheet 7");
        EXPECT_EQ(Text(pdf).split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("\\S"))), expected);
    }
}

TEST_F(Report, FrequencyCurveLiesBelowThePlotGridCurveOfItsPage)
{
    Start(QStringLiteral("esc-b-plain"));
    TfrmInterface& w = Window();
    w.clickDetection(Combo(0));
    w.SetComboIndex(Combo(0), 2);
    const QString pdf = Pdf("corvelle.pdf");
    Print(pdf);
    EXPECT_EQ(m_sheets, 0);
    const int curves = CurveItems();
    EXPECT_EQ(curves, 4);
    const std::vector<PdfImage> images = Images(pdf);
    ASSERT_EQ(static_cast<int>(images.size()), Definition().tabCount + curves);

    // Throttle Curve (8) and Drive Frequency Curve (12) share page n.
    int page = 0;
    for (int n = 1; n <= Definition().tabCount && !page; ++n)
        for (const GroupEntry& e : ParseGroupList(Definition().tabs[static_cast<size_t>(n - 1)].group))
            if (e.kind == GroupEntry::Item && e.index == ThrottleCurve) page = n;
    ASSERT_GT(page, 0);
    const int editorHeight = images[static_cast<size_t>(Definition().tabCount + 1)].height;
    const int h = IniFile::Load(SideFolder() + QStringLiteral("lang.ini"))
                      .ReadInteger(QStringLiteral("common"), QStringLiteral("export_img%1_h").arg(page), editorHeight);
    const std::optional<double> throttle = Baseline(pdf, QStringLiteral("Throttle"));
    const std::optional<double> drive = Baseline(pdf, QStringLiteral("Drive"));
    ASSERT_TRUE(throttle && drive);
    EXPECT_NEAR(*drive - *throttle, h + 100, 0.5);
    ExpectBackOnFirstPage();
}

TEST_F(Report, ChartEditorsAreClosedAgainWithoutAPicture)
{
    Start(QStringLiteral("esc-b"));
    ASSERT_NE(Control<QWidget>(QStringLiteral("eItem%1").arg(ThrottleCurve)), nullptr);
    ASSERT_TRUE(Definition().items[ThrottleCurve].advanced);
    const QString pdf = Pdf("advanced.pdf");
    Print(pdf);
    EXPECT_EQ(CurveItems(), 0);
    EXPECT_EQ(static_cast<int>(Images(pdf).size()), Definition().tabCount);
    EXPECT_FALSE(Text(pdf).contains(QStringLiteral("Drive Frequency Curve")));
    ExpectBackOnFirstPage();
}

TEST_F(Report, CancelOnTheSheetLeavesTheEarlierFileAndLangIniAsTheyWere)
{
    Start(QStringLiteral("card-road-a"));
    const QString pdf = Pdf("kept.pdf");
    const QByteArray earlier("an earlier report");
    WriteSideFile(QStringLiteral("kept.pdf"), earlier);
    const QByteArray lang = ReadAll(SideFolder() + QStringLiteral("lang.ini"));
    const QStringList before = QDir(SideFolder()).entryList(QDir::Files);

    AnswerSheet("btnCancel", [](QDialog* sheet) {
        // A choice made before Cancel is not kept.
        if (auto* high = sheet->findChild<QRadioButton*>(QStringLiteral("RadioButton5"))) QTest::mouseClick(high, Qt::LeftButton);
    });
    Print(pdf);
    EXPECT_EQ(m_sheets, 1);
    EXPECT_EQ(ReadAll(pdf), earlier);
    EXPECT_EQ(ReadAll(SideFolder() + QStringLiteral("lang.ini")), lang);
    EXPECT_EQ(QDir(SideFolder()).entryList(QDir::Files), before);
    EXPECT_TRUE(Messages().isEmpty());
    ExpectBackOnFirstPage();

    // A new name: no file at all.
    Print(Pdf("new.pdf"));
    EXPECT_FALSE(QFile::exists(Pdf("new.pdf")));
    EXPECT_EQ(QDir(SideFolder()).entryList(QDir::Files), before);
}

TEST_F(Report, CancelledDialogWritesNothingAndShowsTheFirstPage)
{
    Start(QStringLiteral("card-road-a"));
    Window().ListBox1->SetItemIndex(2);
    Window().ListBoxItemClick(Window().ListBoxItem[3]);
    const QStringList before = QDir(SideFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    AnswerSheet("btnOk");
    Print(QString());
    EXPECT_EQ(ui.Texts(QStringLiteral("save")).size(), 1);
    EXPECT_EQ(m_sheets, 0);
    EXPECT_EQ(QDir(SideFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
    ExpectBackOnFirstPage();
}

TEST_F(Report, AFileThatCannotBeWrittenIsReportedNotTakenForSuccess)
{
    Start(QStringLiteral("card-heli-a"), 1);
    const QString pdf = SideFolder() + QStringLiteral("no such folder/report.pdf");
    Print(pdf);
    EXPECT_FALSE(QFile::exists(pdf));
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("报告文件无法写入："))) << messages[0].toStdString();
    ExpectBackOnFirstPage();

    // The next report runs as usual; a name without extension gets ".pdf".
    ui.shown.clear();
    Print(SideFolder() + QStringLiteral("again"));
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(static_cast<int>(Images(SideFolder() + QStringLiteral("again.pdf")).size()),
              Definition().tabCount + CurveItems() + 1);
    ExpectBackOnFirstPage();
}

TEST_F(Report, WithoutPagesNoDialogOpens)
{
    UseShippedFilesIn(0);
    Window().show();
    Activate();
    ASSERT_LT(Definition().tabCount, 1);
    Print(Pdf("none.pdf"));
    EXPECT_TRUE(ui.Texts(QStringLiteral("save")).isEmpty());
    EXPECT_FALSE(QFile::exists(Pdf("none.pdf")));
    ExpectBackOnFirstPage();
}

// ---- events while the report is written ----------------------------------------

// The report gives the window a turn between its steps. Whatever arrives in
// any of those turns (clicks, a wheel, keys, a menu, a device removal, a
// close) is refused or waits: nothing is rebuilt, changed or freed under the
// report, and the report is the same as one written undisturbed.
class ReportTurns : public Report {
protected:
    // The Corvelle controller in the settings mode that shows its four
    // plot-grid curves: six pages and four curves, no setup sheet.
    void StartCorvelle()
    {
        window.reset();
        sim::Reset();
        Start(QStringLiteral("esc-b-plain"));
        Window().clickDetection(Combo(0));
        Window().SetComboIndex(Combo(0), 2);
        ASSERT_EQ(CurveItems(), 4);
    }

    // What is in the PDF: its text layer and the size of each picture.
    QString Fingerprint(const QString& pdf)
    {
        QString f = Text(pdf);
        for (const PdfImage& im : Images(pdf)) f += QStringLiteral("\n%1x%2").arg(im.width).arg(im.height);
        return f;
    }
    // Every list on the pages: its place and the entry it shows.
    QStringList Lists()
    {
        QStringList out;
        for (size_t n = 2; n <= 7; ++n)
            if (QWidget* page = Window().tabLayout[n])
                for (const QComboBox* c : page->findChildren<QComboBox*>())
                    out << c->objectName() + u'=' + QString::number(c->currentIndex());
        return out;
    }

    // Writes a report with `inject` run in turn `at` of it (every pass of the
    // event loop while it runs); returns the number of turns.
    int PrintWithTurn(const QString& pdf, int at, const std::function<void()>& inject)
    {
        int turns = 0;
        bool injected = false;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (turns++ == at && inject) {
                inject();
                injected = true;
            }
        });
        timer.start();
        Print(pdf);
        EXPECT_EQ(injected, at >= 0);
        return turns;
    }

    // Writes the report once undisturbed, then once for every turn with
    // `inject` run in it; each must equal the undisturbed one. `fresh` starts
    // again from a connection for every turn; `after` checks what is
    // particular to the event.
    void Sweep(const std::function<void(TfrmInterface&)>& inject, const std::function<void(TfrmInterface&)>& after,
               bool fresh = false)
    {
        StartCorvelle();
        if (HasFatalFailure()) return;
        const int turns = PrintWithTurn(Pdf("reference.pdf"), -1, {});
        const QString expected = Fingerprint(Pdf("reference.pdf"));
        // Turns before each page is shown and captured, each curve and the end.
        ASSERT_GE(turns, 17);
        for (int at = 0; at < turns; ++at) {
            SCOPED_TRACE("turn " + std::to_string(at));
            if (fresh && at > 0) StartCorvelle();
            TfrmInterface& w = Window();
            const int builds = w.m_pageBuilds;
            const QStringList lists = Lists();
            ui.shown.clear();
            const QString pdf = Pdf("turn.pdf");
            QFile::remove(pdf);
            PrintWithTurn(pdf, at, [&] { inject(w); });
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
            EXPECT_EQ(Fingerprint(pdf), expected);
            EXPECT_EQ(w.m_pageBuilds, builds);
            EXPECT_EQ(Lists(), lists);
            ExpectBackOnFirstPage();
            after(w);
            if (HasFailure()) return;
        }
    }
};

TEST_F(ReportTurns, InputToTheWindowAndItsMenusIsRefusedNotServedLater)
{
    Sweep(ClickKeysAndMenus, [](TfrmInterface& w) {
        ExpectNoClickServed(w);
        EXPECT_EQ(w.ListBox1->ItemIndex(), 0);
    });
}

TEST_F(ReportTurns, ARemovalWaitsForTheReport)
{
    Sweep(PullTheAdapter,
          [](TfrmInterface& w) {
              QTest::qWait(150);
              EXPECT_FALSE(w.IsDeviceOpen());
              EXPECT_EQ(w.m_definition->tabCount, 0);
          },
          true);
}

TEST_F(ReportTurns, ACloseFreesNothingUnderTheReport)
{
    Sweep([](TfrmInterface& w) { w.close(); }, [](TfrmInterface&) {});
}

} // namespace

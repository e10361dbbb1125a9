/*
 * Builds the two plot-grid editors on a shared frameless dialog: a group box holding a shadowed
 * grid, the Init, OK and Cancel buttons, and a word-wrapping text label. The base constructor
 * connects the grid's mouse and paint signals to virtual handlers. Each subclass turns pixel
 * positions into a table index and value and passes them, together with itself, to the
 * plotgridrules functions. It then updates its point tip and repaints the grid. m_dragging is
 * shared state: mouse-up, enter and leave end a drag, and enter and leave also show and hide the
 * tip. Each subclass must set m_tip in its constructor.
 */
#include "frmgraph.h"

#include "curves/plotgridwidget.h"
#include "shell/logger.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(x, y);
    // The label is sized to its text only here; text set later does not resize it.
    l->adjustSize();
    return l;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, 80, 22);
    // In a QDialog push buttons are auto-default unless told otherwise, so without this the Enter
    // key could press one.
    b->setAutoDefault(false);
    return b;
}

QLabel* MakeTip(QWidget* parent, const QString& name, int x, int y, int w)
{
    auto* tip = new QLabel(parent);
    tip->setObjectName(name);
    tip->setGeometry(x, y, w, 15);
    QFont f = tip->font();
    f.setPixelSize(14);
    tip->setFont(f);
    // The tip follows the cursor over the grid, so it must let mouse events through to the grid
    // underneath.
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->hide();
    return tip;
}

PlotButton ButtonOf(Qt::MouseButton b)
{
    // The middle button and any other button all map to Other.
    return b == Qt::LeftButton ? PlotButton::Left : (b == Qt::RightButton ? PlotButton::Right : PlotButton::Other);
}

} // namespace

// ---- the frame shared by both editors ------------------------------------------------------

TPlotGridForm::TPlotGridForm(QWidget* owner, const QString& name, int marks, int frequency)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(name);
    setFixedSize(630, 450);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(12, 0, 614, 450);

    Panel2 = new QWidget(GroupBox1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(45, 30, GridWidth, GridHeight);
    auto* shadow = new QGraphicsDropShadowEffect(Panel2);
    // The shadow is offset 3 pixels at 45 degrees, which is about 2.12 pixels right and 2.12
    // pixels down.
    shadow->setOffset(3 * std::cos(M_PI / 4), 3 * std::sin(M_PI / 4));
    shadow->setBlurRadius(3);
    shadow->setColor(QColor(0, 0, 0, 204));
    Panel2->setGraphicsEffect(shadow);
    PlotGrid1 = new TPlotGrid(Panel2);
    PlotGrid1->setObjectName(QStringLiteral("PlotGrid1"));
    PlotGrid1->setGeometry(0, 0, GridWidth, GridHeight);
    PlotGrid1->SetMarks(marks, frequency);

    btnInit = MakeButton(GroupBox1, QStringLiteral("btnInit"), QStringLiteral("Init"), 297, 340);
    btnOk = MakeButton(GroupBox1, QStringLiteral("btnOk"), QStringLiteral("Ok"), 390, 340);
    btnCancel = MakeButton(GroupBox1, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), 480, 340);
    Label1 = MakeLabel(GroupBox1, QStringLiteral("Label1"), QStringLiteral("X"), 595, 295);
    Label2 = MakeLabel(GroupBox1, QStringLiteral("Label2"), QStringLiteral("Y"), 57, 10);
    Label3 = new QLabel(GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(45, 375, 541, 60);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    connect(btnInit, &QPushButton::clicked, this, [this] { btnInitClick(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(PlotGrid1, &TPlotGrid::mouseDown, this, [this](Qt::MouseButton b, QPointF pos) { PlotGrid1MouseDown(b, pos); });
    connect(PlotGrid1, &TPlotGrid::mouseMove, this, [this](QPointF pos) { PlotGrid1MouseMove(pos); });
    connect(PlotGrid1, &TPlotGrid::mouseUp, this, [this] { PlotGrid1MouseUp(); });
    connect(PlotGrid1, &TPlotGrid::mouseEnter, this, [this] { PlotGrid1MouseEnter(); });
    connect(PlotGrid1, &TPlotGrid::mouseLeave, this, [this] { PlotGrid1MouseLeave(); });
    connect(PlotGrid1, &TPlotGrid::paint, this, [this](QPainter& p, const QRect&) { PlotGrid1Paint(p); });
}

QPoint TPlotGridForm::GridPoint(int index, int value) const
{
    // The inverse of the mouse mapping: the pixel that maps back to (index, value).
    const int column = Table64() ? 4 * index : index;
    // In a 64-entry table each index covers four columns. Each column is 2 pixels wide, counted
    // from 8 columns in, and the value is measured up from 16 pixels above the bottom. For
    // example, index 10 with value 100 in a 64-entry table gives x = 2 * (40 + 8) = 96 and y =
    // GridHeight - 116.
    return QPoint(2 * (column + 8), GridHeight - (value + 16));
}

void TPlotGridForm::PlaceTip(double x, double y)
{
    // To the right of x 440 the tip sits 95 pixels left of the cursor; otherwise it sits 5 pixels
    // right. It is raised 8 pixels so its 15-pixel height centres on the cursor.
    const int left = static_cast<int>(x > 440 ? x - 95 : x + 5);
    m_tip->move(left, static_cast<int>(y - 8));
}

void TPlotGridForm::PaintTable(QPainter& p, bool lockColours) const
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(QStringLiteral("#000000")), 2));
    // These are the axes: the horizontal one at y 270 and the vertical one at x 16.
    p.drawLine(2, 270, 536, 270);
    p.drawLine(16, 8, 16, 284);

    // The red line joins every entry from 0 up to the last key; the dots below mark only the keys.
    const int last = LastKey();
    QPolygonF line;
    for (int i = 0; i <= last; ++i) line << QPointF(PlotX(*this, i), PlotY(Value(i)));
    p.setPen(QPen(QColor(QStringLiteral("#FF0000")), 2));
    p.drawPolyline(line);

    for (int pos = 0; pos < m_keyCount; ++pos) {
        const int k = m_keys[static_cast<size_t>(pos)];
        // k > m_lockIndex - 1 is the same test as k >= m_lockIndex. With m_lockIndex 40, keys 40
        // and above are painted brown and the rest blue.
        const bool locked = lockColours && k > m_lockIndex - 1;
        p.setPen(QPen(QColor(locked ? QStringLiteral("#996700") : QStringLiteral("#0000FF")), 2));
        p.drawEllipse(QPointF(PlotX(*this, k), PlotY(Value(k))), 1, 1);
    }
}

void TPlotGridForm::PlotGrid1MouseUp() { m_dragging = false; }

// Entering or leaving the grid ends any drag, so a drag never carries across the grid's border.
void TPlotGridForm::PlotGrid1MouseEnter()
{
    m_dragging = false;
    m_tip->show();
}

void TPlotGridForm::PlotGrid1MouseLeave()
{
    m_dragging = false;
    m_tip->hide();
}

// ---- the curve and rpm editor ---------------------------------------------------------------

TfrmGraph::TfrmGraph(QWidget* owner) : TPlotGridForm(owner, QStringLiteral("TfrmGraph"), 8, 8)
{
    // Entry 0 of both label arrays stays empty. The nine Y labels sit 32 pixels apart, from y 39
    // to y 295.
    const int xs[] = {55, 115, 179, 243, 305, 368, 432, 496, 560};
    for (int n = 1; n <= 9; ++n) {
        xLabel[static_cast<size_t>(n)] = MakeLabel(GroupBox1, QStringLiteral("xLabel%1").arg(n), QString(), xs[n - 1], 320);
        yLabel[static_cast<size_t>(n)] = MakeLabel(GroupBox1, QStringLiteral("yLabel%1").arg(n), QString(), 5, 39 + 32 * (n - 1));
    }
    Label65 = MakeTip(PlotGrid1, QStringLiteral("Label65"), 0, 0, 220);
    m_tip = Label65;
}

void TfrmGraph::PlotGrid1MouseDown(Qt::MouseButton button, QPointF pos)
{
    const int p = PlotIndexAt(pos.x(), Table64());
    // The value is worked out from the pixel using the grid's current height.
    const int r = PlotValueAt(pos.y(), PlotGrid1->height());
    GraphMouseDown(*this, ButtonOf(button), p, r);
    // The tip text is built after the rule has run, so it shows the table as the press left it.
    Label65->setText(GraphTipText(*this, p, r, false));
    PlotGrid1->update();
}

void TfrmGraph::PlotGrid1MouseMove(QPointF pos)
{
    PlaceTip(pos.x(), pos.y());
    const int p = PlotIndexAt(pos.x(), Table64());
    int r = PlotValueAt(pos.y(), PlotGrid1->height());
    // While dragging, the tip shows the value GraphMouseMove returns instead of the value under
    // the pointer.
    if (m_dragging) r = GraphMouseMove(*this, p, r);
    Label65->setText(GraphTipText(*this, p, r, true));
    PlotGrid1->update();
}

void TfrmGraph::PlotGrid1Paint(QPainter& p)
{
    // The rpm table shows rpm on its Y labels, not percentages.
    PaintTable(p, yLabel[9]->text() != QLatin1String("0%"));
}

void TfrmGraph::btnInitClick()
{
    GraphReset(*this);
    PlotGrid1->update();
}

// ---- the frequency editor --------------------------------------------------------------------

TfrmGraph2::TfrmGraph2(QWidget* owner) : TPlotGridForm(owner, QStringLiteral("TfrmGraph2"), 24, 16)
{
    // The second key starts at entry 63, the last of the 64 entries that m_keyLimit allows.
    m_keys[1] = 63;
    m_keyLimit = 64;
    const int xs[] = {42, 170, 298, 426, 554};
    const char* const xt[] = {"0%", "25%", "50%", "75%", "100%"};
    for (int n = 1; n <= 5; ++n) {
        xLabel[static_cast<size_t>(n)] =
            MakeLabel(GroupBox1, QStringLiteral("xLabel%1").arg(n), QString::fromLatin1(xt[n - 1]), xs[n - 1], 320);
        // The five Y labels sit 64 pixels apart, from y 39 to y 295.
        yLabel[static_cast<size_t>(n)] = MakeLabel(GroupBox1, QStringLiteral("yLabel%1").arg(n), QString(), 5, 39 + 64 * (n - 1));
    }
    // This position is only the start; PlaceTip moves the tip on every mouse move.
    PointTips = MakeTip(PlotGrid1, QStringLiteral("PointTips"), 8, 323, 120);
    m_tip = PointTips;
    scbSelect = new QComboBox(GroupBox1);
    scbSelect->setObjectName(QStringLiteral("scbSelect"));
    scbSelect->setGeometry(180, 340, 100, 22);
    connect(scbSelect, &QComboBox::activated, this, [this](int index) { scbSelectChange(index); });
}

void TfrmGraph2::showEvent(QShowEvent* event)
{
    TPlotGridForm::showEvent(event);
    // showEvent runs on every show, but FormShow fills the list only the first time.
    FormShow();
}

void TfrmGraph2::FormShow()
{
    if (scbSelect->count() > 0) return;
    // Which preset list is loaded depends on yLabel[1] reading "16k". The list is never rebuilt,
    // so that label must be set before the first show.
    scbSelect->addItems(FrequencyPresetEntries(yLabel[1]->text() == QLatin1String("16k")));
    scbSelect->setCurrentIndex(-1);
}

void TfrmGraph2::scbSelectChange(int index)
{
    FrequencyPreset(*this, index);
    PlotGrid1->update();
}

void TfrmGraph2::PlotGrid1MouseDown(Qt::MouseButton button, QPointF pos)
{
    DebugOutput(QStringLiteral("X:%1  Y:%2").arg(pos.x()).arg(pos.y()));
    // The frequency editor always maps the pixel as a 64-entry table and reads the value through
    // FrequencyValueAt instead of PlotValueAt.
    const int p = PlotIndexAt(pos.x(), true);
    const int r = FrequencyValueAt(pos.y(), PlotGrid1->height());
    FrequencyMouseDown(*this, ButtonOf(button), p, r);
    PointTips->setText(FrequencyTipText(*this, p, r));
    PlotGrid1->update();
}

void TfrmGraph2::PlotGrid1MouseMove(QPointF pos)
{
    PlaceTip(pos.x(), pos.y());
    const int p = PlotIndexAt(pos.x(), true);
    const int r = FrequencyValueAt(pos.y(), PlotGrid1->height());
    // Unlike TfrmGraph, the tip shows the pointer's own value even while dragging.
    if (m_dragging) FrequencyMouseMove(*this, p, r);
    PointTips->setText(FrequencyTipText(*this, p, r));
    PlotGrid1->update();
}

// The frequency curve never uses the lock colours.
void TfrmGraph2::PlotGrid1Paint(QPainter& p) { PaintTable(p, false); }

void TfrmGraph2::btnInitClick()
{
    // Init hands the reset to FrequencyReset and then repaints the grid.
    FrequencyReset(*this);
    PlotGrid1->update();
}

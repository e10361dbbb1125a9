/*
 * Builds and runs the table-adjustment dialog: one vertical slider per table entry in a
 * horizontally scrolling row, with a rotated value label above each slider and a 1-based index
 * below it. Every user move and every value set by the program goes into m_table, which decides
 * what is stored. ShowTable then writes the table's values back into all the bars and labels
 * without firing their change signals. BuildTrackBars creates the table and the bars, so it must
 * run before any bar is set, stepped or read. The check box switches the table's linear mode.
 */
#include "frmadjust.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Each item is 19 pixels wide with a 1-pixel gap, so the slots repeat every 20 pixels; 64 bars
// make a row 1280 pixels wide.
constexpr int kItemWidth = 19;

// The value above a bar, written upward.
class TRotatedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Translating by the height and then rotating by 270 degrees makes the text run from bottom to
    // top. The drawing rectangle swaps width and height because it is given in the rotated
    // coordinates.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.translate(0, height());
        p.rotate(270);
        p.drawText(QRect(0, 0, height(), width()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

TAdjustBar::TAdjustBar(int index, QWidget* parent) : QSlider(Qt::Vertical, parent), m_index(index)
{
    setObjectName(QStringLiteral("Trackbar%1").arg(index));
    setProperty("Tag", index);
    setFocusPolicy(Qt::NoFocus);
    setTracking(true);
}

void TAdjustBar::ShowValue(int value)
{
    // Blocking signals keeps valueChanged from reaching TrackBarChanged, so ShowTable can refresh
    // every bar without re-entering the table rules.
    const QSignalBlocker block(this);
    setValue(value);
    setToolTip(QString::number(value));
}

TfrmAdjust::TfrmAdjust(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmAdjust"));
    setWindowTitle(QString::fromUtf8("波表调节器"));
    setFixedSize(650, 380);

    HorzListBox1 = new QScrollArea(this);
    HorzListBox1->setObjectName(QStringLiteral("HorzListBox1"));
    HorzListBox1->setGeometry(32, 5, 612, 339);
    HorzListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HorzListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    HorzListBox1->horizontalScrollBar()->setFixedHeight(10);
    HorzListBox1->setWidgetResizable(false);

    Label1 = new QLabel(QStringLiteral("255"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(2, 5);
    Label2 = new QLabel(QStringLiteral("0"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(4, 315);
    Label65 = new QLabel(this);
    Label65->setObjectName(QStringLiteral("Label65"));
    Label65->setGeometry(30, 353, 120, 15);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(256, 351, 180, 19);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(440, 350, 80, 22);
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(528, 350, 80, 22);
    btnCancel->setAutoDefault(false);

    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAdjust::BuildTrackBars(int count, int minimum, int maximum)
{
    m_table.Build(count, minimum, maximum);
    m_barCount = m_table.Count();
    Label1->setText(QString::number(m_table.Maximum()));
    Label1->adjustSize();
    Label2->setText(QString::number(m_table.Minimum()));
    Label2->adjustSize();

    // The old row owns every bar and label it holds, so the vectors pointing into it are emptied
    // as it is deleted. On the first build m_row is null and the delete does nothing.
    delete m_row;
    m_bars.clear();
    m_valueLabels.clear();
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("HorzListBoxItems"));
    // With the 339-pixel scroll area each item is 327 pixels tall: 32 for the value label, 14 for
    // the index and 281 for the slider.
    const int itemHeight = HorzListBox1->height() - 12;
    m_row->resize(m_barCount * (kItemWidth + 1), itemHeight);
    for (int i = 0; i < m_barCount; ++i) {
        auto* item = new QWidget(m_row);
        item->setGeometry(i * (kItemWidth + 1), 0, kItemWidth, itemHeight);
        auto* value = new TRotatedLabel(item);
        value->setObjectName(QStringLiteral("lbl%1").arg(i));
        QFont vf = value->font();
        vf.setPixelSize(10);
        value->setFont(vf);
        value->setGeometry(0, 0, kItemWidth, 32);
        auto* bar = new TAdjustBar(i, item);
        bar->setGeometry(0, 32, kItemWidth, itemHeight - 32 - 14);
        bar->setRange(m_table.Minimum(), m_table.Maximum());
        bar->setSingleStep(1);
        // Bars start at the minimum; the ShowTable call at the end replaces this with the table's
        // values.
        bar->ShowValue(m_table.Minimum());
        auto* index = new QLabel(QString::number(i + 1), item);
        index->setObjectName(QStringLiteral("lIndex%1").arg(i));
        QFont f = index->font();
        // From the hundredth bar on, the index has three digits and gets the smaller font to fit
        // in 19 pixels.
        f.setPixelSize(i >= 99 ? 8 : 10);
        index->setFont(f);
        index->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        index->setGeometry(0, itemHeight - 14, kItemWidth, 14);
        // The bar is captured so the handler knows which entry moved.
        connect(bar, &QSlider::valueChanged, this, [this, bar](int) { TrackBarChanged(bar); });
        m_bars.push_back(bar);
        m_valueLabels.push_back(value);
    }
    HorzListBox1->setWidget(m_row);
    ShowTable();
}

TAdjustBar* TfrmAdjust::Bar(int bar) const
{
    return bar >= 0 && bar < static_cast<int>(m_bars.size()) ? m_bars[static_cast<size_t>(bar)] : nullptr;
}

void TfrmAdjust::SetBarValue(int bar, double value)
{
    // Label65 and the bars change only when the table reports that it stored something.
    if (m_table.SetValue(bar, value)) {
        Label65->setText(QString::number(m_table.Value(bar)));
        ShowTable();
    }
}

void TfrmAdjust::SetBarStep(int step)
{
    // The step is read back from the table, so the bars use whatever step the table kept. The page
    // step is ten steps: a step of 5 pages by 50.
    m_table.SetStep(step);
    for (TAdjustBar* b : m_bars) {
        b->setSingleStep(m_table.Step());
        b->setPageStep(10 * m_table.Step());
    }
}

void TfrmAdjust::TrackBarChanged(TAdjustBar* bar)
{
    // The slider moved to a whole position; the table decides what the bar
    // holds (snapped to the step, never below its left neighbour).
    if (m_table.SetValue(bar->Index(), bar->value())) Label65->setText(QString::number(m_table.Value(bar->Index())));
    // ShowTable runs even when the table refused the move, so a slider dragged to a refused
    // position snaps back to the stored value.
    ShowTable();
    HorzListBox1->viewport()->update();
}

void TfrmAdjust::CheckBox1Click()
{
    // The table's last-bar record is reset through ForgetLastBar together with the mode change.
    m_table.SetLinear(CheckBox1->isChecked());
    m_table.ForgetLastBar();
}

void TfrmAdjust::ShowTable()
{
    // m_barCount and both vectors are all set together in BuildTrackBars, so the indexing stays in
    // range.
    for (int i = 0; i < m_barCount; ++i) {
        const int v = m_table.Value(i);
        m_bars[static_cast<size_t>(i)]->ShowValue(v);
        m_valueLabels[static_cast<size_t>(i)]->setText(QString::number(v));
    }
}

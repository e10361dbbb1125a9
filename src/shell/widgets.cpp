/*
 * Paints and drives the main window's small custom controls. TCircle repaints from a stored fill
 * string, and its 300 ms timer swaps in the lit colour on alternate ticks. TNavList keeps its
 * entries' order in a vector, stacks them top-down and holds the selection as an index; it drops
 * an entry when Qt reports that child removed, which is how a reparented entry leaves its old
 * list. TTrackBar maps decimal values onto the slider's integer positions. PollTimer re-arms a
 * single-shot timer only after its handler returns, and one file-wide flag lets tests fire the
 * ticks themselves.
 */
#include "widgets.h"

#include "utils.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

void SetTag(QObject* control, int tag)
{
    // Kept as the dynamic property "Tag"; a null control is ignored.
    if (control) control->setProperty("Tag", tag);
}

int TagOf(const QObject* control)
{
    // An unset property converts to 0, the same result as a null control.
    return control ? control->property("Tag").toInt() : 0;
}

namespace {
QColor ArgbColour(const QString& argb)
{
    // "#AARRGGBB"
    bool ok = false;
    // mid(1) drops the leading '#' and the rest is read as one 32-bit hex number, so "#FF00AA00"
    // gives alpha 0xFF, red 0, green 0xAA and blue 0; unreadable text paints black.
    const uint v = argb.mid(1).toUInt(&ok, 16);
    if (!ok) return Qt::black;
    return QColor::fromRgba(v);
}
} // namespace

// ---- TCircle --------------------------------------------------------------

TCircle::TCircle(QWidget* parent) : QWidget(parent), m_fill(QLatin1String(kDarkColour))
{
    m_blink.setInterval(300);
    // Each tick flips the phase, and paintEvent shows the lit colour on the true phase and the
    // stored fill on the other.
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_phase = !m_phase;
        update();
    });
}

void TCircle::SetFill(const QString& argb)
{
    m_fill = argb;
    update();
}

void TCircle::SetAnimation(bool running)
{
    if (running) {
        // A blink already running is left alone, so a second call does not restart its interval.
        if (!m_blink.isActive()) m_blink.start();
    } else {
        m_blink.stop();
        // Reset so the next run begins on the stored fill and turns lit on its first tick.
        m_phase = false;
    }
    update();
}

void TCircle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString colour = m_blink.isActive() && m_phase ? QLatin1String(kLitColour) : m_fill;
    p.setBrush(ArgbColour(colour));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    // Sized by the shorter side with a 1-px margin all round, so the outline stays inside: a 20x16
    // widget gets a 14-px circle at (1, 1).
    const int d = std::min(width(), height()) - 2;
    p.drawEllipse(QRectF(1, 1, d, d));
}

// ---- navigation list --------------------------------------------------------

TNavEntry::TNavEntry(int index, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ListBoxItem%1").arg(index));
    setFixedHeight(44);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("tabImage%1").arg(index));
    // 6 + 32 + 6 fills the fixed 44-px height, which centres the icon.
    m_image->setGeometry(8, 6, 32, 32);
    m_image->setScaledContents(true);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("tabLabel%1").arg(index));
    m_label->setGeometry(48, 0, 146, 44);
    QFont f = m_label->font();
    f.setPointSize(11);
    m_label->setFont(f);
}

void TNavEntry::SetSelected(bool selected)
{
    // Repaints only on a real change, since Relayout calls this for every entry.
    if (selected == m_selected) return;
    m_selected = selected;
    update();
}

void TNavEntry::paintEvent(QPaintEvent* event)
{
    // The selected entry sits on a rounded band; the others show the list
    // behind them. Painted here: a style sheet per entry costs more to set
    // up than the whole rest of the entry.
    if (m_selected) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xcf, 0xe3, 0xf7));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    QFrame::paintEvent(event);
}

void TNavEntry::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects; the press still reaches QFrame.
    if (event->button() == Qt::LeftButton) emit clicked(this);
    QFrame::mousePressEvent(event);
}

TNavList::TNavList(QWidget* parent) : QFrame(parent) {}

void TNavList::Append(TNavEntry* entry)
{
    if (!entry) return;
    if (IndexOf(entry) >= 0) {
        // Appending an entry of this list moves it to the end.
        std::erase(m_entries, entry);
        m_entries.push_back(entry);
        Relayout();
        return;
    }
    // An entry made as a child of this list needs no new parent.
    if (entry->parentWidget() != this) entry->setParent(this);   // the old list drops it in childEvent
    m_entries.push_back(entry);
    // Drops every earlier connection of the entry's signal, including one to a list it came from,
    // so a click selects only in this list.
    disconnect(entry, &TNavEntry::clicked, nullptr, nullptr);
    connect(entry, &TNavEntry::clicked, this, [this](TNavEntry* e) {
        // The index is looked up at click time, because entries shift when others move or are
        // removed.
        SetItemIndex(IndexOf(e));
        emit entryClicked(e);
    });
    // Qt hides a widget whose parent changes, so it is shown again here.
    entry->show();
    Relayout();
}

TNavEntry* TNavList::item(int i) const
{
    return i >= 0 && i < count() ? m_entries[static_cast<size_t>(i)] : nullptr;
}

int TNavList::IndexOf(const TNavEntry* entry) const
{
    for (int i = 0; i < count(); ++i)
        if (m_entries[static_cast<size_t>(i)] == entry) return i;
    return -1;
}

void TNavList::SetItemIndex(int i)
{
    // Any index outside 0..count-1 clears the selection to -1; every entry is then told whether it
    // is the one, and no signal is emitted.
    m_selected = (i >= 0 && i < count()) ? i : -1;
    for (int k = 0; k < count(); ++k) m_entries[static_cast<size_t>(k)]->SetSelected(k == m_selected);
}

void TNavList::SetBackground(const QPixmap& picture)
{
    m_background = picture;
    update();
}

void TNavList::childEvent(QChildEvent* event)
{
    if (event->type() == QEvent::ChildRemoved) {
        auto* entry = static_cast<TNavEntry*>(event->child());
        const int at = IndexOf(entry);
        if (at >= 0) {
            m_entries.erase(m_entries.begin() + at);
            // Keeps the index on the same entry: with entry 3 selected, removing entry 1 leaves it
            // at 2, while removing the selected entry clears it.
            if (m_selected == at) m_selected = -1;
            else if (m_selected > at) --m_selected;
            Relayout();
        }
    }
    QFrame::childEvent(event);
}

void TNavList::Relayout()
{
    // Entries stack from y = 4 with a 2-px gap and a 4-px inset on each side, so three 44-px
    // entries sit at 4, 50 and 96.
    int y = 4;
    for (TNavEntry* e : m_entries) {
        e->setGeometry(4, y, width() - 8, e->height());
        y += e->height() + 2;
    }
    // Re-applies the selection so each entry's highlight matches the index after the order
    // changed.
    SetItemIndex(m_selected);
}

void TNavList::paintEvent(QPaintEvent* event)
{
    if (!m_background.isNull()) {
        QPainter p(this);
        p.drawPixmap(rect(), m_background);
    }
    QFrame::paintEvent(event);
}

// ---- callout panel ----------------------------------------------------------

TCalloutPanel::TCalloutPanel(QWidget* parent) : QFrame(parent) {}

void TCalloutPanel::SetCallout(int length, int offset)
{
    m_length = length;
    m_offset = offset;
    update();
}

void TCalloutPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The body starts right of the pointer, and the half-pixel offsets put the 1-px outline on
    // pixel centres.
    const QRectF body(m_length + 0.5, 0.5, width() - m_length - 1.0, height() - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    if (m_length > 0) {
        QPainterPath pointer;
        // The pointer's middle sits 12 px below the offset and at least 8 px from either edge:
        // offset 50 on a 200-px panel puts it at 62, with its base running from 55 to 69.
        const double y = std::clamp(m_offset + 12.0, 8.0, height() - 8.0);
        pointer.moveTo(m_length + 1.0, y - 7);
        pointer.lineTo(0, y);
        pointer.lineTo(m_length + 1.0, y + 7);
        pointer.closeSubpath();
        // A single united path gives one outline, with no line where the pointer meets the body.
        path = path.united(pointer);
    }
    p.setPen(QPen(QColor(0x9a, 0xb0, 0xc8), 1));
    p.setBrush(QColor(0xf7, 0xfa, 0xfd));
    p.drawPath(path);
}

// ---- track bar ----------------------------------------------------------------

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    connect(this, &QSlider::valueChanged, this, [this](int) { emit valueChangedD(Value()); });
}

void TTrackBar::SetRange(double minimum, double maximum, double step)
{
    m_min = minimum;
    // A maximum below the minimum collapses the range onto the minimum, and a step of 0 or less
    // becomes 1.
    m_max = std::max(minimum, maximum);
    m_step = step > 0 ? step : 1;
    // The epsilon keeps rounding from losing the last stop: 0 to 0.3 in steps of 0.1 divides to
    // 2.9999999999999996, which floors to 3 only with the epsilon added.
    const int positions = TruncToInt(std::floor((m_max - m_min) / m_step + 1e-9));
    QSlider::setRange(0, std::max(0, positions));
    setSingleStep(1);
    setPageStep(1);
}

double TTrackBar::Value() const { return m_min + QSlider::value() * m_step; }

void TTrackBar::SetValue(double value)
{
    // Rounds to the nearest stop: 0.6 with minimum 0 and step 0.25 becomes position 2, which is
    // 0.5; QSlider clamps a position beyond its range.
    QSlider::setValue(TruncToInt(std::round((value - m_min) / m_step)));
}

// ---- compound box -------------------------------------------------------------

TCompoundBox::TCompoundBox(QWidget* parent) : QWidget(parent)
{
    m_caption = new QLabel(this);
    m_value = new QLabel(this);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// ---- polling timer -----------------------------------------------------------

PollTimer::PollTimer(int intervalMs, std::function<void()> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    // Fire starts the timer again after each handler, so every interval counts from the end of the
    // previous tick.
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PollTimer::Fire);
}

namespace {
// Shared by every PollTimer: while it is set, no timer is started and ticks come only through
// Tick.
bool g_drivenByCaller = false;
}

void PollTimer::SetDrivenByCaller(bool driven) { g_drivenByCaller = driven; }

void PollTimer::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    // Only the flag changes while a tick runs; Fire re-arms at its end if the timer is still
    // enabled, so disabling from inside the handler stops further ticks.
    if (m_inHandler) return;   // re-armed when the running tick ends
    // An active timer is not restarted, so its running interval is kept.
    if (enabled && !m_timer.isActive() && !g_drivenByCaller) m_timer.start();
    if (!enabled) m_timer.stop();
}

void PollTimer::Tick() { Fire(); }

void PollTimer::Fire()
{
    // A nested call, for example through a handler that pumps events and lets Tick or the timeout
    // run, returns here instead of overlapping.
    if (!m_enabled || m_inHandler) return;
    m_inHandler = true;
    struct Done {
        PollTimer* t;
        // The flag is cleared even when the handler throws, and the timer is then left stopped.
        ~Done() { t->m_inHandler = false; }
    } done{this};
    m_handler();
    // m_enabled is read again because the handler may have disabled the timer.
    if (m_enabled && !g_drivenByCaller) m_timer.start();
}

#pragma once
// The small controls of the main window that Qt has no ready form of: the
// indicator circles with their blink, the navigation list whose entries move
// between a visible and a parking list, the help callout panel, a track bar
// with decimal steps, a label-and-value box, and the polling timer whose
// ticks never overlap.

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

// Every control keeps an integer tag (item index, help index, page number).
void SetTag(QObject* control, int tag);
int TagOf(const QObject* control);   // 0 when none was set

class QPlainTextEdit;
// Puts a line at the top of a memo and scrolls there.
void InsertFirstLine(QPlainTextEdit* memo, const QString& text);

// A control of the window's stored layout: named and placed in its parent.
template <class W>
W* Make(QWidget* parent, const QString& name, int x, int y, int w, int h)
{
    W* widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

inline const char* const kLitColour = "#FF00AA00";
inline const char* const kDarkColour = "#FF004A00";

class TCircle : public QWidget {
    Q_OBJECT
public:
    explicit TCircle(QWidget* parent = nullptr);
    // Fill colour as "#AARRGGBB".
    void SetFill(const QString& argb);
    QString Fill() const { return m_fill; }
    bool IsLit() const { return m_fill.compare(QLatin1String(kLitColour), Qt::CaseInsensitive) == 0; }
    // The colour animation: blinks between dark and lit while it runs.
    void SetAnimation(bool running);
    bool IsAnimating() const { return m_blink.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_fill;
    QTimer m_blink;
    bool m_phase = false;
};

class TNavList;

// One navigation entry: an icon and a title; clicking selects it.
class TNavEntry : public QFrame {
    Q_OBJECT
public:
    TNavEntry(int index, QWidget* parent = nullptr);
    QLabel* image() const { return m_image; }
    QLabel* label() const { return m_label; }
    void SetSelected(bool selected);

signals:
    void clicked(TNavEntry* entry);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_image;
    QLabel* m_label;
    bool m_selected = false;
};

// A list of navigation entries. Moving an entry into a list appends it there.
class TNavList : public QFrame {
    Q_OBJECT
public:
    explicit TNavList(QWidget* parent = nullptr);
    void Append(TNavEntry* entry);
    int count() const { return static_cast<int>(m_entries.size()); }
    TNavEntry* item(int i) const;
    int IndexOf(const TNavEntry* entry) const;
    int ItemIndex() const { return m_selected; }
    // Selects entry i (or none for an index out of range); no click runs.
    void SetItemIndex(int i);
    void SetBackground(const QPixmap& picture);

signals:
    void entryClicked(TNavEntry* entry);

protected:
    void childEvent(QChildEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void Relayout();
    std::vector<TNavEntry*> m_entries;
    int m_selected = -1;
    QPixmap m_background;
};

// The help pane's panel with a pointer on its left edge towards the focused control.
class TCalloutPanel : public QFrame {
    Q_OBJECT
public:
    explicit TCalloutPanel(QWidget* parent = nullptr);
    void SetCallout(int length, int offset);
    int CalloutLength() const { return m_length; }
    int CalloutOffset() const { return m_offset; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_length = 0;
    int m_offset = 0;
};

// A track bar over decimal values: minimum, maximum and step may be fractional.
class TTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBar(QWidget* parent = nullptr);
    void SetRange(double minimum, double maximum, double step);
    double Minimum() const { return m_min; }
    double Maximum() const { return m_max; }
    double Step() const { return m_step; }
    double Value() const;
    void SetValue(double value);

signals:
    void valueChangedD(double value);

private:
    double m_min = 0;
    double m_max = 0;
    double m_step = 1;
};

// A caption and a value side by side (the calculator's result boxes).
class TCompoundBox : public QWidget {
    Q_OBJECT
public:
    explicit TCompoundBox(QWidget* parent = nullptr);
    QLabel* caption() const { return m_caption; }
    QLabel* value() const { return m_value; }

private:
    QLabel* m_caption;
    QLabel* m_value;
};

// The 200 ms polling timer. Its handler runs on the GUI thread, a tick never
// starts while the previous one runs (even when the handler pumps messages),
// and the next interval counts from the end of the previous handler.
class PollTimer : public QObject {
    Q_OBJECT
public:
    PollTimer(int intervalMs, std::function<void()> handler, QObject* parent = nullptr);
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }
    int Interval() const { return m_timer.interval(); }
    bool InHandler() const { return m_inHandler; }
    // Runs one tick now, as the timer would (nothing when disabled or when a
    // tick is running).
    void Tick();
    // Tests drive the ticks themselves (on the virtual clock): the real timer
    // then never fires.
    static void SetDrivenByCaller(bool driven);

private:
    void Fire();
    QTimer m_timer;
    std::function<void()> m_handler;
    bool m_enabled = false;
    bool m_inHandler = false;
};

/*
 * Builds a borderless tool window of fixed size that holds a panel, a group box, a centred label
 * and a progress bar without text. It is not modal, so the owner stays usable while it shows.
 * SetText resizes the label to its text and centres it again. Advance and SetPosition move the bar
 * and repaint at once. PlaceOverOwner positions the window and does nothing when there is no
 * parent.
 */
#include "frmprogress.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

TfrmProgress::TfrmProgress(QWidget* owner) : QDialog(owner, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmProgress"));
    setFixedSize(350, 91);
    setModal(false);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 350, 91);
    Panel1->setStyleSheet(QStringLiteral("QFrame#Panel1 { background: #f4f7fb; }"));
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(1, -2, 348, 91);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->move(22, 25);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(22, 50, 304, 18);
    ProgressBar1->setOrientation(Qt::Horizontal);
    ProgressBar1->setTextVisible(false);
}

void TfrmProgress::SetText(const QString& text)
{
    Label1->setText(text);
    Label1->adjustSize();
    // Centres the label horizontally: with the window 350 wide and a label 120 wide, x is (350 -
    // 120) / 2 = 115, and y stays at 25.
    Label1->move((width() - Label1->width()) / 2, 25);
}

void TfrmProgress::Advance(int amount)
{
    const int sum = ProgressBar1->value() + amount;
    // An overshooting step is ignored rather than clamped: value 90, maximum 100 and amount 20
    // give 110, so the bar stays at 90.
    if (sum <= ProgressBar1->maximum()) ProgressBar1->setValue(sum);
    // repaint() paints immediately instead of waiting for the event loop, so the bar moves even
    // while the caller keeps the loop busy.
    repaint();
}

void TfrmProgress::SetPosition(int value)
{
    if (value <= ProgressBar1->maximum()) ProgressBar1->setValue(value);
    repaint();
}

void TfrmProgress::PlaceOverOwner()
{
    if (QWidget* owner = parentWidget()) {
        const QRect g = owner->frameGeometry();
        // Uses the owner's frame geometry, border included, and centres this window over it on
        // both axes.
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
}

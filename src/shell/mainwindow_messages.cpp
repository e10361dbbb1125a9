// User messages: the message memo of the page in use and the information box;
// the progress window of device operations.

#include "mainwindow.h"

#include "frminfo.h"
#include "frmprogress.h"
#include "uiservice.h"
#include "widgets.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>

void InsertFirstLine(QPlainTextEdit* memo, const QString& text)
{
    QTextCursor c(memo->document());
    c.movePosition(QTextCursor::Start);
    c.insertText(memo->document()->isEmpty() ? text : text + u'\n');
    memo->moveCursor(QTextCursor::Start);
    memo->ensureCursorVisible();
}

QPlainTextEdit* TfrmInterface::MessageMemo() const
{
    const bool adapterPage = TRAVOBUS2->isChecked() || TRAVOBUS3->isChecked() || TRAVOBUS4->isChecked();
    return adapterPage ? vgmMessage : eMessage;
}

void TfrmInterface::ShowMessageText(const QString& text, int mode)
{
    if (mode != 1) InsertFirstLine(MessageMemo(), text);
    if (mode <= 0) return;

    if (!m_infoForm) m_infoForm = new TfrmInfo(this);
    const QRect g = frameGeometry();
    m_infoForm->move(g.left() + (g.width() - m_infoForm->width()) / 2,
                     g.top() + (g.height() - m_infoForm->height()) / 2);
    m_infoForm->Label1->setText(text);
    m_infoForm->setWindowTitle(LangText(QStringLiteral("InfoTitle"), QStringLiteral("Information")));
    m_infoForm->btnOk->setText(LangText(QStringLiteral("btn_Ok"), QStringLiteral("Ok")));
    Ui().ExecModal(m_infoForm);
}

TfrmProgress* TfrmInterface::OpenProgressWindow(int maximum)
{
    FreeProgressWindow();
    auto* progress = new TfrmProgress(this);
    m_progressForm = progress;
    progress->SetText(LangText(QStringLiteral("Process"), QString::fromUtf8("处理中，请稍候...")));
    progress->ProgressBar1->setMaximum(maximum);
    progress->ProgressBar1->setValue(0);
    progress->PlaceOverOwner();
    progress->show();
    return progress;
}

void TfrmInterface::FreeProgressWindow()
{
    if (TfrmProgress* progress = m_progressForm) {
        progress->hide();
        progress->deleteLater();
    }
    m_progressForm = nullptr;
}

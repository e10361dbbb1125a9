/*
 * A fixed-size message dialog: a centred, word-wrapping label above an OK button that accepts the
 * dialog.
 */
#include "frminfo.h"

#include <QLabel>
#include <QPushButton>

TfrmInfo::TfrmInfo(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmInfo"));
    setFixedSize(314, 152);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 30, 280, 60);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(117, 106, 80, 22);
    // As the default button, it also closes the dialog on Enter.
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &TfrmInfo::btnOkClick);
}

void TfrmInfo::btnOkClick() { accept(); }

#pragma once
// A dialog service that answers at once, so a benchmark never waits on a
// modal window. It keeps the last texts shown, for the runs' sanity checks.

#include "shell/uiservice.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QStringList>

class SilentUi final : public UiService {
public:
    SilentUi() { SetUi(this); }
    ~SilentUi() override { SetUi(nullptr); }
    SilentUi(const SilentUi&) = delete;
    SilentUi& operator=(const SilentUi&) = delete;

    void ErrorBox(const QString& text) override { shown << text; }
    void MessageBox(QWidget*, const QString& text, const QString&, Icon) override { shown << text; }
    Answer Question(QWidget*, const QString& text, const QString&) override
    {
        shown << text;
        return answer;
    }
    int ExecModal(QDialog* dialog) override
    {
        // The information box shows its text in Label1.
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("Label1"))) shown << label->text();
        // A dialog with an OK button of its own (the report's setup sheet)
        // is answered by pressing it, so that its handler runs as for a user.
        if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("btnOk"))) {
            dialog->setResult(QDialog::Rejected);
            dialog->show();
            ok->click();
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
            return dialog->result();
        }
        return QDialog::Accepted;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return fileName; }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return fileName; }
    bool OpenUrl(const QUrl&) override { return true; }

    QStringList shown;
    Answer answer = Answer::No;   // to every question
    QString fileName;             // for every file dialog; empty: cancelled
};

#pragma once
// A dialog service that answers at once, so a benchmark never waits on a
// modal window. It keeps the last texts shown, for the runs' sanity checks.

#include "shell/uiservice.h"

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
        return Answer::No;
    }
    int ExecModal(QDialog* dialog) override
    {
        // The information box shows its text in Label1.
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("Label1"))) shown << label->text();
        return QDialog::Accepted;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    bool OpenUrl(const QUrl&) override { return true; }

    QStringList shown;
};

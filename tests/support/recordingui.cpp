/*
 * Stands in for the program's UI: each call is logged in `shown` as kind, text and caption, and
 * answers come from queues the test fills, front first. An empty queue gives Yes for questions and
 * an empty name for file dialogs. ExecModal really shows a dialog only when a hook is registered
 * under its object name.
 */
#include "recordingui.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QUrl>

void RecordingUi::ErrorBox(const QString& text) { shown.push_back({QStringLiteral("error"), text, QString()}); }

void RecordingUi::MessageBox(QWidget*, const QString& text, const QString& caption, Icon)
{
    shown.push_back({QStringLiteral("message"), text, caption});
}

UiService::Answer RecordingUi::Question(QWidget*, const QString& text, const QString& caption)
{
    shown.push_back({QStringLiteral("question"), text, caption});
    if (answers.empty()) return Answer::Yes;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

int RecordingUi::ExecModal(QDialog* dialog)
{
    const auto* label = dialog->findChild<QLabel*>(QStringLiteral("Label1"));
    shown.push_back({QStringLiteral("modal"), label ? label->text() : QString(), dialog->windowTitle()});
    const auto hook = dialogHooks.find(dialog->objectName());
    // With no hook the dialog is never shown and counts as accepted.
    if (hook == dialogHooks.end()) return QDialog::Accepted;
    // The hook may be replaced while it runs: keep a copy of it.
    const DialogHook play = hook->second;
    QPointer<QDialog> guard(dialog);
    // Presetting Rejected makes a hook that returns without deciding count as a rejection.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    play(dialog);
    // A hook that deleted the dialog leaves the guard null, so the dialog is not touched again.
    if (!guard) return QDialog::Rejected;
    // A dialog the hook left open is closed as rejected; otherwise the result the hook set is
    // returned.
    if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    return dialog->result();
}

QString RecordingUi::OpenFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    shown.push_back({QStringLiteral("open"), QString(), caption});
    if (fileNames.empty()) return QString();
    const QString f = fileNames.front();
    fileNames.pop_front();
    return f;
}

QString RecordingUi::SaveFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    shown.push_back({QStringLiteral("save"), QString(), caption});
    if (fileNames.empty()) return QString();
    const QString f = fileNames.front();
    fileNames.pop_front();
    return f;
}

bool RecordingUi::OpenUrl(const QUrl& url)
{
    shown.push_back({QStringLiteral("url"), url.toString(), QString()});
    return desktopOpensUrls;
}

QStringList RecordingUi::Texts(const QString& kind) const
{
    QStringList out;
    for (const Shown& s : shown)
        if (s.kind == kind) out << s.text;
    return out;
}

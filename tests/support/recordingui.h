#pragma once
// A dialog service for tests: records every box, question and modal window
// and answers from a script instead of waiting for a user.

#include "shell/uiservice.h"

#include <QString>
#include <QStringList>

#include <deque>

class RecordingUi final : public UiService {
public:
    RecordingUi() { SetUi(this); }
    ~RecordingUi() override { SetUi(nullptr); }

    struct Shown {
        QString kind;      // "error", "message", "question", "modal", "open", "save", "url"
        QString text;      // message text, or the text of the modal window's Label1
        QString caption;   // caption or window title
    };

    void ErrorBox(const QString& text) override;
    void MessageBox(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
    Answer Question(QWidget* owner, const QString& text, const QString& caption) override;
    int ExecModal(QDialog* dialog) override;
    QString OpenFileName(QWidget* owner, const QString& caption, const QString& fileName,
                         const QString& filter) override;
    QString SaveFileName(QWidget* owner, const QString& caption, const QString& fileName,
                         const QString& filter) override;
    bool OpenUrl(const QUrl& url) override;

    std::vector<Shown> shown;
    std::deque<Answer> answers;         // for questions; Yes when empty
    std::deque<QString> fileNames;      // for file dialogs; empty (cancel) when none
    bool desktopOpensUrls = true;       // false: no desktop program takes the document
    QStringList Texts(const QString& kind) const;
};

#pragma once
// A dialog service for tests: records every box, question and modal window
// and answers from a script instead of waiting for a user.

#include "shell/uiservice.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>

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
    // A modal window whose object name has a hook is shown and handed to the
    // hook, which plays the user: it presses buttons, moves points, and
    // closes it (the result is that of its close; Rejected when it stays
    // open). Windows without a hook are accepted without running.
    using DialogHook = std::function<void(QDialog*)>;
    std::map<QString, DialogHook> dialogHooks;
    bool desktopOpensUrls = true;       // false: no desktop program takes the document
    QStringList Texts(const QString& kind) const;
};

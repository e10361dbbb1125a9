#pragma once
// The one door for dialogs: message boxes, questions, modal windows, file
// dialogs and the desktop browser. The program uses the Qt service; tests
// install one that records what was shown and answers from a script.

#include <QString>
#include <QUrl>

class QDialog;
class QWidget;

class UiService {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Answer { Yes, No };

    virtual ~UiService() = default;
    // The error box shown when the program cannot go on (no owner window).
    virtual void ErrorBox(const QString& text) = 0;
    virtual void MessageBox(QWidget* owner, const QString& text, const QString& caption, Icon icon) = 0;
    virtual Answer Question(QWidget* owner, const QString& text, const QString& caption) = 0;
    // Shows a dialog modally and returns its result code.
    virtual int ExecModal(QDialog* dialog) = 0;
    virtual QString OpenFileName(QWidget* owner, const QString& caption, const QString& fileName,
                                 const QString& filter) = 0;
    virtual QString SaveFileName(QWidget* owner, const QString& caption, const QString& fileName,
                                 const QString& filter) = 0;
    // Opens a document in the desktop's default program, without a shell.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

class QtUiService final : public UiService {
public:
    void ErrorBox(const QString& text) override;
    void MessageBox(QWidget* owner, const QString& text, const QString& caption, Icon icon) override;
    Answer Question(QWidget* owner, const QString& text, const QString& caption) override;
    int ExecModal(QDialog* dialog) override;
    QString OpenFileName(QWidget* owner, const QString& caption, const QString& fileName,
                         const QString& filter) override;
    QString SaveFileName(QWidget* owner, const QString& caption, const QString& fileName,
                         const QString& filter) override;
    bool OpenUrl(const QUrl& url) override;
};

UiService& Ui();
// nullptr restores the Qt service. The caller keeps ownership.
void SetUi(UiService* service);

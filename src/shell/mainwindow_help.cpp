// The context help pane beside the pages, F1 help, and loading the pictures
// of the side files.

#include "mainwindow.h"

#include "params/definition.h"
#include "shell/helptext.h"
#include "shell/programfolder.h"
#include "uiservice.h"
#include "widgets.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTextBrowser>
#include <QUrl>

// Each call rebuilds the help pane: the browser is moved off to x 2000, the old "helpLayout"
// widget is deleted and a fresh one is made in Panel2. A negative index therefore leaves an empty
// pane.
void TfrmInterface::ShowHelp(int index)
{
    web->move(2000, web->y());
    delete findChild<QWidget*>(QStringLiteral("helpLayout"));
    auto* layout = new QWidget(Panel2);
    layout->setObjectName(QStringLiteral("helpLayout"));
    layout->setGeometry(20, 8, Panel2->width() - 20, Panel2->height() - 16);
    layout->show();
    if (index < 0) return;

    // From here on m_definition must be loaded, since it is dereferenced without a check.
    const VERSION& def = *m_definition;
    // Index 99 gives the definition's site help and an index inside items gives that item's help,
    // in the language asked for. Any other index gives empty text.
    const DefinitionHelp definitionHelp = [&def](int i, bool chinese) -> QString {
        if (i == 99) return chinese ? def.site.chelp : def.site.ehelp;
        if (i >= 0 && i < static_cast<int>(def.items.size())) return chinese ? def.items[static_cast<size_t>(i)].chelp
                                                                              : def.items[static_cast<size_t>(i)].ehelp;
        return QString();
    };
    const QString text = HelpText(index, definitionHelp, IsChinese(), LCDProgramCard1->isChecked(), *LangIni());
    const HelpPlan plan = PlanHelp(text, ProgramFolder() + QStringLiteral("help"), m_escInfo.model,
                                   m_escInfo.hardware, m_escInfo.firmware);
    // A file-list plan supplies its own pane text in place of the raw help text.
    QString paneText = plan.isFileList ? plan.paneText : text;
    for (const HelpPart& part : plan.parts) {
        if (part.kind != HelpPartKind::Picture) continue;
        // Each picture narrows the layout's margins and fills the whole layout, so several
        // pictures overlap and the last one stays on top.
        layout->setGeometry(14, 3, Panel2->width() - 17, Panel2->height() - 7);
        auto* picture = new QLabel(layout);
        picture->setGeometry(0, 0, layout->width(), layout->height());
        picture->setScaledContents(true);
        picture->setPixmap(QPixmap(part.path));
        picture->show();
    }
    // A page brings the browser back to x 800, in front of the pane.
    if (!plan.pagePath.isEmpty()) {
        web->setSource(QUrl::fromLocalFile(plan.pagePath));
        web->move(800, web->y());
        web->raise();
    }
    // The text label is made last, so it is drawn over any picture.
    if (!paneText.isEmpty()) {
        auto* label = new QLabel(layout);
        label->setGeometry(0, 0, layout->width(), layout->height());
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setText(paneText);
        label->show();
    }
}

void TfrmInterface::Help2Click()
{
    const QString path = HelpDocumentPath(ProgramFolder(), IsChinese());
    // A missing document is passed over silently, with no message.
    if (!QFile::exists(path)) return;
    // Without a desktop program for the document the key would do nothing at all.
    if (!Ui().OpenUrl(QUrl::fromLocalFile(path)))
        ShowMessageText(LangText(QStringLiteral("help_open_fail"),
                                 QStringLiteral("The help document could not be opened: no program to show it "
                                                "was found on this computer.")),
                        1);
}

// The label keeps its current picture when the control is null, the path is empty, the file is
// missing or the picture cannot be read.
void TfrmInterface::LoadImageFile(QLabel* imageControl, const QString& relativePath)
{
    if (!imageControl || relativePath.isEmpty()) return;
    const QString path = ProgramFolder() + relativePath;
    if (!QFile::exists(path)) return;
    const QPixmap picture(path);
    if (!picture.isNull()) imageControl->setPixmap(picture);
}

#pragma once
// The context help pane's rules without the widgets: which help text an index
// stands for, and what a help text turns into (a label text, pictures, one
// help page in the web view). Also the path of the F1 help document.

#include "inifile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// Help of the loaded device definition for an index: 0..79 the item of that
// index, 99 the mode selector. Returns the text in the given language, empty
// when there is none (for example no definition loaded).
using DefinitionHelp = std::function<QString(int index, bool chinese)>;

// The help text of a help index: below 0 and the unused indexes give the empty
// text; 0..79 and 99 come from the definition; 100..105 from section common of
// lang.ini (`lcdProgramCard`: the device menu's LCDProgramCard1 is checked).
QString HelpText(int index, const DefinitionHelp& definitionHelp, bool chinese, bool lcdProgramCard,
                 const IniFile& lang);

enum class HelpPartKind {
    Picture,    // ".gif", ".png", ".jpg": shown in the pane, stretched
    Page,       // ".htm", ".html": shown in the web view beside the pane
    TextFile,   // any other file: its text goes into the pane text
    Missing,    // no such file, or it cannot be read: its path goes into the pane text
    Refused,    // a device text would have led the path out of the help folder:
                // the unreplaced path goes into the pane text
};

struct HelpPart {
    HelpPartKind kind = HelpPartKind::Missing;
    QString path;   // the file; for Missing and Refused the path shown
};

struct HelpPlan {
    bool isFileList = false;       // the help text was a ";;" list of help files
    std::vector<HelpPart> parts;   // one per list entry, in order
    QString paneText;              // the label's text; empty: no label
    QString pagePath;              // the page for the web view; empty: keep it out of sight

    bool HasPictures() const;
};

// `helpFolder` is the program folder's "help" folder; list entries are
// relative to it. "[E]", "[H]" and "[F]" in the names of pages stand for the
// model, hardware and firmware texts of the connected device.
HelpPlan PlanHelp(const QString& helpText, const QString& helpFolder, const QByteArray& model,
                  const QByteArray& hardware, const QByteArray& firmware);

// The document F1 opens: help/help_gb.htm in Chinese, help/help.htm otherwise.
QString HelpDocumentPath(const QString& programFolder, bool chinese);

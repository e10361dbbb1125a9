#pragma once
// The program card's file library page through the real window, against the
// simulated card with a file library, on the virtual clock: the Lcd folder
// beside the program, the click on Update File as a user makes it, and what
// reached the card.

#include "windowfixture.h"

#include "support/cardrecord.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

// What the card stores for a file: the file and the zeros up to its record's end.
inline QByteArray Stored(const QByteArray& file) { return PaddedRecordContent(file); }
// `size` bytes of text that tell one file from another.
QByteArray LibraryText(int size, char seed);

bool IsRecordHead(const QByteArray& payload);
bool IsQuery(const QByteArray& payload);
bool IsCommit(const QByteArray& payload);
// Records begun per library name: a record head belongs to the file queried last.
std::map<QByteArray, int> RecordStarts();
int CountQueries();

class FileLibraryPage : public WindowFixture {
public:
    // What the program wrote to the debugger output.
    static QStringList debugLines;

protected:
    FileLibraryPage();
    ~FileLibraryPage() override;

    // The Lcd folder beside the program: config.ini with `config` and the files.
    void WriteLibrary(const QByteArray& config, const std::map<QString, QByteArray>& files);
    // Plugs the card with library version 1.0 and connects to it as the program card.
    void Connect();
    // Clicks Update File on the library page as a user does, watching the
    // progress window and the card on the way.
    void ClickUpdate();
    QStringList Boxes() const;
    // The card holds every file of `library` as its record carried it.
    bool CardHoldsTheLibrary() const;

    QString configIni;
    std::map<QByteArray, QByteArray> library;
    QStringList labels;
    bool stagedSeen = false;
    bool committedWhileStaged = false;
    uint64_t started = 0;
    uint64_t finished = 0;
    std::function<void()> during;
};

inline const QByteArray kConfig = "[common]\r\nversion=2.0\r\n";

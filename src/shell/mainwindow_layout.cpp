// The stored layout of the main window: every named control, its place and
// its stored text. Texts are replaced by ApplyLanguage.

#include "mainwindow.h"
#include "widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBrowser>

namespace {

// Labels default to 20 pixels high, so callers usually pass only x, y and width.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 20)
{
    QLabel* l = Make<QLabel>(parent, name, x, y, w, h);
    l->setText(text);
    return l;
}

QLineEdit* MakeReadOnlyBox(QWidget* parent, const QString& name, int x, int y, int w, int h = 24)
{
    QLineEdit* e = Make<QLineEdit>(parent, name, x, y, w, h);
    // Read-only, so these boxes show device data without accepting typed input; they default to 24
    // pixels high.
    e->setReadOnly(true);
    return e;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const QString& name, int x, int y, int w, int h)
{
    QPlainTextEdit* m = Make<QPlainTextEdit>(parent, name, x, y, w, h);
    // Read-only memo used for message text on the firmware, file library and receiver pages.
    m->setReadOnly(true);
    return m;
}

QAction* MakeAction(QObject* owner, QMenu* menu, const QString& name, const QString& caption)
{
    // The owner, not the menu, is the action's parent. Every action made here is therefore a
    // direct child of the window, which ApplyLanguage's walk records before any deeper object with
    // the same name.
    QAction* a = new QAction(caption, owner);
    // kTexts rows find the action by this object name, so renaming it silently drops its language
    // text.
    a->setObjectName(name);
    menu->addAction(a);
    return a;
}

QAction* MakeSeparator(QObject* owner, QMenu* menu, const QString& name)
{
    QAction* a = MakeAction(owner, menu, name, QString());
    // A separator is an action with an empty caption and the separator flag; it is named like any
    // other item.
    a->setSeparator(true);
    return a;
}

} // namespace

// Menus come first, then the client area, then the pages. BuildPages must run before
// BuildFirmwarePages and BuildToolPages, which fill its tabLayout pages. BuildStatusBoxes must
// follow BuildFirmwarePages, because it connects btnUpgrade and btnUpdateFile, which are made
// there.
void TfrmInterface::BuildWindow()
{
    setObjectName(QStringLiteral("frmInterface"));
    BuildMenus();

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ControlsScene"));
    setCentralWidget(client);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    m_statusPanel0 = new QLabel(StatusBar1);
    // Panel 0 takes 500 pixels on the left. Panel 1 is 262 pixels and right-aligned; it is added
    // as a permanent widget, so it stays at the right edge.
    m_statusPanel0->setFixedWidth(500);
    m_statusPanel1 = new QLabel(StatusBar1);
    m_statusPanel1->setFixedWidth(262);
    m_statusPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar1->addWidget(m_statusPanel0);
    StatusBar1->addPermanentWidget(m_statusPanel1);
    setStatusBar(StatusBar1);

    // Client area 1024 x 768: the menu bar sits above it, the status bar inside it.
    const int statusHeight = 22;
    StatusBar1->setFixedHeight(statusHeight);
    // 768 minus the 22-pixel status bar leaves a client height of 746, which every panel below is
    // measured from.
    const int clientHeight = 768 - statusHeight;
    client->setFixedSize(1024, clientHeight);
    // The window's size follows its parts, so the client area stays 1024 x 768
    // whatever height the menu bar takes once its captions are set.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The frame has a title, system menu, minimize and close buttons but no maximize button, in
    // keeping with the fixed size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // Left column, 200 wide over the full 746 height.
    Panel1 = Make<QWidget>(client, QStringLiteral("Panel1"), 0, 0, 200, clientHeight);
    {
        QPalette palette = Panel1->palette();
        palette.setColor(QPalette::Window, QColor(0xe9, 0xef, 0xf6));
        Panel1->setPalette(palette);
        // Without auto-fill, the palette colour set just above would not be painted behind the
        // lists.
        Panel1->setAutoFillBackground(true);
    }
    // Both lists occupy the same place and ListBox2 starts hidden, so ListBox1 shows first. The
    // height of 746 - 16 = 730 leaves 8 pixels above and below.
    ListBox1 = Make<TNavList>(Panel1, QStringLiteral("ListBox1"), 0, 8, 200, clientHeight - 16);
    ListBox2 = Make<TNavList>(Panel1, QStringLiteral("ListBox2"), 0, 8, 200, clientHeight - 16);
    ListBox2->hide();
    // Entry 1 goes to ListBox1 and entries 2 to 12 go to ListBox2. Each entry's tag is its number
    // minus one, so entry 5 gets tag 4. Index 0 of ListBoxItem is never set here.
    for (int i = 1; i <= 12; ++i) {
        TNavList* list = i == 1 ? ListBox1 : ListBox2;
        ListBoxItem[i] = new TNavEntry(i, list);
        SetTag(ListBoxItem[i], i - 1);
        list->Append(ListBoxItem[i]);
    }
    // Only clicks on ListBox1 are connected here.
    connect(ListBox1, &TNavList::entryClicked, this, [this](TNavEntry* e) { ListBoxItemClick(e); });

    const int panel4Height = 96;
    // The page area starts at x 200 and is 594 wide and 746 - 96 = 650 high. Panel4 below it takes
    // the last 96 pixels for the status boxes.
    Panel3 = Make<QWidget>(client, QStringLiteral("Panel3"), 200, 0, 594, clientHeight - panel4Height);
    Panel4 = Make<QWidget>(client, QStringLiteral("Panel4"), 200, clientHeight - panel4Height, 594, panel4Height);
    // The right column runs from x 794 to 1024, so 200 + 594 + 230 fills the 1024-pixel width
    // exactly.
    Panel6 = Make<QWidget>(client, QStringLiteral("Panel6"), 794, 0, 230, clientHeight);
    Panel2 = Make<TCalloutPanel>(Panel6, QStringLiteral("Panel2"), 4, 8, 215, clientHeight - 16);
    // At x 2000 the browser lies past the 1024-pixel client width, out of sight at this position.
    web = Make<QTextBrowser>(client, QStringLiteral("web"), 2000, 16, 216, clientHeight - 32);
    // Clicked links are followed inside the browser rather than handed to the system's external
    // browser.
    web->setOpenLinks(true);
    web->setOpenExternalLinks(false);

    DevListBox = Make<QListWidget>(client, QStringLiteral("DevListBox"), 0, 0, 10, 10);
    DevListBox->hide();

    BuildPages();
    BuildFirmwarePages();
    BuildToolPages();
    BuildStatusBoxes();
    WireHelpBoxes();
    // Raised last so it sits above every sibling in the client area, including DevListBox, which
    // was created after it.
    web->raise();
}

void TfrmInterface::BuildMenus()
{
    QMenuBar* bar = menuBar();
    // kTexts group G rows find the menus and items by these object names, so ApplyLanguage can
    // re-caption each of them.
    bar->setObjectName(QStringLiteral("MainMenu1"));
    File1 = bar->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    English1 = MakeAction(this, File1, QStringLiteral("English1"), QStringLiteral("&English"));
    Chinese1 = MakeAction(this, File1, QStringLiteral("Chinese1"), QStringLiteral("Simplified Chinese(&C)"));
    // A QActionGroup is exclusive by default, so checking one language unchecks the other. Neither
    // item is checked here, which lets ApplyLanguage read option lang on its first call.
    m_languageGroup = new QActionGroup(this);
    for (QAction* a : {English1, Chinese1}) {
        a->setCheckable(true);
        a->setVisible(false);
        m_languageGroup->addAction(a);
        // Both items call VersionClick with the item that was triggered.
        connect(a, &QAction::triggered, this, [this, a] { VersionClick(a); });
    }
    N1 = MakeSeparator(this, File1, QStringLiteral("N1"));
    N1->setVisible(false);
    Export1 = MakeAction(this, File1, QStringLiteral("Export1"), QStringLiteral("Export Setting"));
    Import1 = MakeAction(this, File1, QStringLiteral("Import1"), QStringLiteral("Import Setting"));
    Print1 = MakeAction(this, File1, QStringLiteral("Print1"), QStringLiteral("Print Setting"));
    connect(Export1, &QAction::triggered, this, &TfrmInterface::Export1Click);
    connect(Print1, &QAction::triggered, this, &TfrmInterface::Print1Click);
    connect(Import1, &QAction::triggered, this, &TfrmInterface::Import1Click);
    Style1 = File1->addMenu(QStringLiteral("Style"));
    Style1->setObjectName(QStringLiteral("Style1"));
    // The menu and its action share the name Style1. The menu, a child of File1, is recorded first
    // in ApplyLanguage's walk, so the text becomes the menu's title.
    Style1->menuAction()->setObjectName(QStringLiteral("Style1"));
    // The whole Style submenu starts hidden through its menu action.
    Style1->menuAction()->setVisible(false);
    Default1 = MakeAction(this, Style1, QStringLiteral("Default1"), QStringLiteral("Default"));
    Modern1 = MakeAction(this, Style1, QStringLiteral("Modern1"), QStringLiteral("Modern"));
    Vista1 = MakeAction(this, Style1, QStringLiteral("Vista1"), QStringLiteral("Vista"));
    AIR1 = MakeAction(this, Style1, QStringLiteral("AIR1"), QStringLiteral("AIR"));
    Blend1 = MakeAction(this, Style1, QStringLiteral("Blend1"), QStringLiteral("Blend"));
    Extreme1 = MakeAction(this, Style1, QStringLiteral("Extreme1"), QStringLiteral("Extreme"));
    // All six style items share the one StyleClick handler.
    for (QAction* a : {Default1, Modern1, Vista1, AIR1, Blend1, Extreme1})
        connect(a, &QAction::triggered, this, &TfrmInterface::StyleClick);
    N2 = MakeSeparator(this, File1, QStringLiteral("N2"));
    Exit1 = MakeAction(this, File1, QStringLiteral("Exit1"), QStringLiteral("E&xit"));
    connect(Exit1, &QAction::triggered, this, &TfrmInterface::Exit1Click);

    // The Device captions start in Chinese. The group G rows replace them in step 9, except the
    // TRAVOBUS items, which group A rows replace in step 4.
    Device1 = bar->addMenu(QString::fromUtf8("器件"));
    Device1->setObjectName(QStringLiteral("Device1"));
    ESCSpeedController1 = MakeAction(this, Device1, QStringLiteral("ESCSpeedController1"), QString::fromUtf8("电调"));
    MotorChecker1 = MakeAction(this, Device1, QStringLiteral("MotorChecker1"), QString::fromUtf8("无刷系统分析仪"));
    LCDProgramCard1 = MakeAction(this, Device1, QStringLiteral("LCDProgramCard1"), QString::fromUtf8("2合1设定盒"));
    TRAVOBUS1 = MakeAction(this, Device1, QStringLiteral("TRAVOBUS1"), QStringLiteral("TRAVOBUS"));
    TRAVOBUS2 = MakeAction(this, Device1, QStringLiteral("TRAVOBUS2"), QStringLiteral("TRAVOBUS UART->ESC"));
    TRAVOBUS3 = MakeAction(this, Device1, QStringLiteral("TRAVOBUS3"), QStringLiteral("TRAVOBUS CAN"));
    TRAVOBUS4 = MakeAction(this, Device1, QStringLiteral("TRAVOBUS4"), QStringLiteral("TRAVOBUS CAN->ESC"));
    TRAVOBUS5 = MakeAction(this, Device1, QStringLiteral("TRAVOBUS5"), QString::fromUtf8("TRAVOBUS 调参"));
    Receiver1 = MakeAction(this, Device1, QStringLiteral("Receiver1"), QStringLiteral("Receiver"));
    // Exclusive group: at most one device item is checked at a time, and step 12 of ApplyLanguage
    // shows that item's caption in Label1.
    m_deviceGroup = new QActionGroup(this);
    for (QAction* a : {ESCSpeedController1, MotorChecker1, LCDProgramCard1, TRAVOBUS1, TRAVOBUS2, TRAVOBUS3,
                       TRAVOBUS4, TRAVOBUS5, Receiver1}) {
        a->setCheckable(true);
        m_deviceGroup->addAction(a);
    }
    // The ESC item is checked from the start, so after the first ApplyLanguage Label1 shows its
    // caption.
    ESCSpeedController1->setChecked(true);
    MotorChecker1->setVisible(false);

    // Version1 starts with exactly two actions, Demo1 and N3. ApplyLanguage builds the offline
    // model list only while the menu has fewer than three, so adding a fixed item here would stop
    // that list from being built.
    Version1 = bar->addMenu(QStringLiteral("Suppor Version"));
    Version1->setObjectName(QStringLiteral("Version1"));
    Version1->menuAction()->setObjectName(QStringLiteral("Version1"));
    Demo1 = MakeAction(this, Version1, QStringLiteral("Demo1"), QStringLiteral("Demo"));
    Demo1->setCheckable(true);
    Demo1->setVisible(false);
    N3 = MakeSeparator(this, Version1, QStringLiteral("N3"));
    N3->setVisible(false);
    // Created empty here.
    m_versionGroup = new QActionGroup(this);

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    // Hides the Help menu as a whole through its menu action; the items inside keep their own
    // visibility.
    Help1->menuAction()->setVisible(false);
    Help2 = MakeAction(this, Help1, QStringLiteral("Help2"), QStringLiteral("&Help..."));
    Help2->setShortcut(QKeySequence(Qt::Key_F1));
    Help2->setShortcutContext(Qt::ApplicationShortcut);
    addAction(Help2);   // the Help menu stays hidden; F1 must still reach the item
    connect(Help2, &QAction::triggered, this, &TfrmInterface::Help2Click);
    About1 = MakeAction(this, Help1, QStringLiteral("About1"), QStringLiteral("&About..."));
    History1 = MakeAction(this, Help1, QStringLiteral("History1"), QStringLiteral("&Revision History..."));
    Update1 = MakeAction(this, Help1, QStringLiteral("Update1"), QStringLiteral("&Update..."));
    DBUpdate = MakeAction(this, Help1, QStringLiteral("DBUpdate"), QStringLiteral("&Database Update..."));
    test1 = MakeAction(this, Help1, QStringLiteral("test1"), QStringLiteral("test"));
    // Update and database update start both hidden and disabled.
    for (QAction* a : {Update1, DBUpdate}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
}

void TfrmInterface::BuildPages()
{
    // Pages 1 to 14 each fill Panel3 (594 by 650) and start hidden; index 0 is never set.
    for (int n = 1; n <= 14; ++n) {
        tabLayout[n] = Make<QWidget>(Panel3, QStringLiteral("tabLayout%1").arg(n), 0, 0, Panel3->width(),
                                     Panel3->height());
        tabLayout[n]->hide();
    }
    // The logo sits on page 1 and is scaled to fill 589 by 427.
    imgLogo = Make<QLabel>(tabLayout[1], QStringLiteral("imgLogo"), 16, 16, 589, 427);
    imgLogo->setScaledContents(true);
    imgLogo->setAlignment(Qt::AlignCenter);
}

void TfrmInterface::BuildFirmwarePages()
{
    // Firmware page.
    QWidget* p = tabLayout[8];
    Label3 = MakeLabel(p, QStringLiteral("Label3"), QStringLiteral("Info"), 24, 16, 300);
    eMessage = MakeMemo(p, QStringLiteral("eMessage"), 24, 40, 546, 200);
    // Labels sit at x 24 and their boxes at x 190, in rows 40 pixels apart from y 260.
    Label4 = MakeLabel(p, QStringLiteral("Label4"), QStringLiteral("Controller"), 24, 262, 160);
    eController = MakeReadOnlyBox(p, QStringLiteral("eController"), 190, 260, 380);
    Label5 = MakeLabel(p, QStringLiteral("Label5"), QStringLiteral("Hardware Version"), 24, 302, 160);
    eHardware = MakeReadOnlyBox(p, QStringLiteral("eHardware"), 190, 300, 380);
    Label6 = MakeLabel(p, QStringLiteral("Label6"), QStringLiteral("Firmware Version"), 24, 342, 160);
    eFirmware = MakeReadOnlyBox(p, QStringLiteral("eFirmware"), 190, 340, 380);
    Label7 = MakeLabel(p, QStringLiteral("Label7"), QStringLiteral("Firmware Upgrade"), 24, 382, 160);
    cbFirmware = Make<QComboBox>(p, QStringLiteral("cbFirmware"), 190, 380, 250, 24);
    btnUpgrade = Make<QPushButton>(p, QStringLiteral("btnUpgrade"), 450, 380, 120, 26);
    btnUpgrade->setText(QStringLiteral("Upgrade"));
    lVersion = MakeLabel(p, QStringLiteral("lVersion"), QStringLiteral("Database Version"), 190, 414, 380);
    Label8 = MakeLabel(p, QStringLiteral("Label8"), QStringLiteral("Progress Status:Please Waiting..."), 24, 450,
                       546);
    // Tags 100 to 103 mark the three info boxes and the firmware list; the library page reuses 100
    // and 101 for its version boxes.
    SetTag(eController, 100);
    SetTag(eHardware, 101);
    SetTag(eFirmware, 102);
    SetTag(cbFirmware, 103);
    // All four start disabled, and so does the Upgrade button.
    for (QWidget* w : {static_cast<QWidget*>(eController), static_cast<QWidget*>(eHardware),
                       static_cast<QWidget*>(eFirmware), static_cast<QWidget*>(cbFirmware)})
        w->setEnabled(false);
    btnUpgrade->setEnabled(false);

    // Link-adapter firmware page with the channel scan.
    p = tabLayout[12];
    // Same layout as the firmware page, moved up 40 pixels with a shorter memo, to leave room for
    // the channel group.
    lbLabel3 = MakeLabel(p, QStringLiteral("lbLabel3"), QStringLiteral("Info"), 24, 16, 300);
    vgmMessage = MakeMemo(p, QStringLiteral("vgmMessage"), 24, 40, 546, 160);
    lbLabel4 = MakeLabel(p, QStringLiteral("lbLabel4"), QStringLiteral("Controller"), 24, 222, 160);
    tbController = MakeReadOnlyBox(p, QStringLiteral("tbController"), 190, 220, 380);
    lbLabel5 = MakeLabel(p, QStringLiteral("lbLabel5"), QStringLiteral("Hardware Version"), 24, 262, 160);
    tbHardware = MakeReadOnlyBox(p, QStringLiteral("tbHardware"), 190, 260, 380);
    lbLabel6 = MakeLabel(p, QStringLiteral("lbLabel6"), QStringLiteral("Firmware Version"), 24, 302, 160);
    tbFirmware = MakeReadOnlyBox(p, QStringLiteral("tbFirmware"), 190, 300, 380);
    lbLabel7 = MakeLabel(p, QStringLiteral("lbLabel7"), QStringLiteral("Firmware Upgrade"), 24, 342, 160);
    scbFirmware = Make<QComboBox>(p, QStringLiteral("scbFirmware"), 190, 340, 250, 24);
    btnUpgrade2 = Make<QPushButton>(p, QStringLiteral("btnUpgrade2"), 450, 340, 120, 26);
    btnUpgrade2->setText(QStringLiteral("Upgrade"));
    lbVersion = MakeLabel(p, QStringLiteral("lbVersion"), QStringLiteral("Database Version"), 190, 374, 380);
    gbChannel = Make<QGroupBox>(p, QStringLiteral("gbChannel"), 24, 404, 420, 96);
    // Two rows of four. Example: i = 6 gives col 1 and row 1, so the box sits at x 112, y 56
    // inside gbChannel.
    for (int i = 1; i <= 8; ++i) {
        const int col = (i - 1) % 4;
        const int row = (i - 1) / 4;
        cbChannel[i] = Make<QCheckBox>(gbChannel, QStringLiteral("cbChannel%1").arg(i), 12 + col * 100,
                                       22 + row * 34, 96, 24);
        // This placeholder is replaced by the "Channel n" texts of group E.
        cbChannel[i]->setText(QStringLiteral("channel %1").arg(i));
        cbChannel[i]->setEnabled(false);
    }
    btnScan = Make<QPushButton>(p, QStringLiteral("btnScan"), 450, 440, 120, 26);
    // The Chinese caption is replaced by row E StartScan.
    btnScan->setText(QString::fromUtf8("扫描"));
    connect(btnScan, &QPushButton::clicked, this, &TfrmInterface::btnScanClick);
    connect(btnUpgrade2, &QPushButton::clicked, this, &TfrmInterface::btnUpgrade2Click);
    for (QWidget* w : {static_cast<QWidget*>(tbController), static_cast<QWidget*>(tbHardware),
                       static_cast<QWidget*>(tbFirmware), static_cast<QWidget*>(scbFirmware),
                       static_cast<QWidget*>(btnUpgrade2)})
        w->setEnabled(false);

    // Program-card file library.
    p = tabLayout[14];
    // Program-card library page: two version boxes, then the Upgrade button, status label and memo
    // further down.
    lCurrentVersion = MakeLabel(p, QStringLiteral("lCurrentVersion"), QStringLiteral("Current Version"), 24, 22, 160);
    mCurrentVersion = MakeReadOnlyBox(p, QStringLiteral("mCurrentVersion"), 190, 20, 380);
    lAvailableVersion =
        MakeLabel(p, QStringLiteral("lAvailableVersion"), QStringLiteral("Available Version"), 24, 62, 160);
    mAvailableVersion = MakeReadOnlyBox(p, QStringLiteral("mAvailableVersion"), 190, 60, 380);
    SetTag(mCurrentVersion, 100);
    SetTag(mAvailableVersion, 101);
    btnUpdateFile = Make<QPushButton>(p, QStringLiteral("btnUpdateFile"), 450, 100, 120, 26);
    btnUpdateFile->setText(QStringLiteral("Upgrade"));
    btnUpdateFile->setEnabled(false);
    lStatus = MakeLabel(p, QStringLiteral("lStatus"), QStringLiteral("Info"), 24, 140, 300);
    mMessage = MakeMemo(p, QStringLiteral("mMessage"), 24, 164, 546, 300);
}

void TfrmInterface::BuildToolPages()
{
    // Head-speed calculator.
    QWidget* p = tabLayout[10];
    // Local table of the calculator's labels. The numbers skip 8, 9, 11, 12, 14 and 15, which are
    // taken by boxes in the rows under labels 7, 10 and 13.
    const struct {
        int n;
        const char* text;
        int x, y, w;
    } labels[] = {
        {1, "Desired Head Speed", 24, 20, 250},
        {2, "Teeth of Main Gear", 24, 56, 250},
        {3, "Teeth of Pinion", 24, 92, 250},
        {4, "Magnetic Poles", 24, 128, 250},
        {5, "KV of Motor", 24, 164, 250},
        {6, "Number of cells", 24, 200, 250},
        {7, "Battery Type for Voltage/cell (Normal/Max/Min)", 24, 236, 546},
        {10, "Battery Voltage (Normal/Max/Min)", 24, 300, 546},
        {13, "Head Speed Remainder Enough? (Normal/Max/Min)", 24, 364, 546},
        {16, "Warning!", 24, 500, 546},
    };
    for (const auto& l : labels)
        calcLabel[l.n] = MakeLabel(p, QStringLiteral("calcLabel%1").arg(l.n), QString::fromLatin1(l.text), l.x, l.y, l.w);
    // Label 16 wraps the long warning text from group H over 60 pixels.
    calcLabel[16]->setWordWrap(true);
    calcLabel[16]->setFixedHeight(60);
    // Boxes 1..6 beside their labels, 7..9, 10..12 and 13..15 in rows of three.
    for (int n = 1; n <= 6; ++n)
        calcTextBox[n] = Make<QLineEdit>(p, QStringLiteral("calcTextBox%1").arg(n), 290, 18 + (n - 1) * 36, 120, 24);
    // Three rows of three, starting 24 pixels below labels 7, 10 and 13. Example: n = 11 gives row
    // 1 and col 1, so the box sits at x 154, y 324. Boxes 7 to 9 are combo boxes.
    for (int n = 7; n <= 15; ++n) {
        const int row = (n - 7) / 3;
        const int col = (n - 7) % 3;
        const QString name = QStringLiteral("calcTextBox%1").arg(n);
        if (n <= 9)
            calcTextBox[n] = Make<QComboBox>(p, name, 24 + col * 130, 260 + row * 64, 120, 24);   // battery types
        else
            calcTextBox[n] = Make<QLineEdit>(p, name, 24 + col * 130, 260 + row * 64, 120, 24);
    }
    for (int n = 16; n <= 17; ++n) {
        // Boxes 16 and 17 are compound boxes with a caption 260 wide and a value 136 wide. The
        // group H rows name them, so SetControlText writes to the caption.
        auto* box = Make<TCompoundBox>(p, QStringLiteral("calcTextBox%1").arg(n), 24, 420 + (n - 16) * 34, 400, 26);
        box->caption()->setGeometry(0, 0, 260, 26);
        box->value()->setGeometry(264, 0, 136, 26);
        calcTextBox[n] = box;
    }
    // Boxes 18 and 19 sit beside boxes 16 and 17, at x 430 in the same rows, y 420 and 454.
    for (int n = 18; n <= 19; ++n)
        calcTextBox[n] = Make<QLineEdit>(p, QStringLiteral("calcTextBox%1").arg(n), 430, 420 + (n - 18) * 34, 140, 24);
    // Every calculator box, from 1 to 19, gets tag 104.
    for (int n = 1; n <= 19; ++n) SetTag(calcTextBox[n], 104);

    // Rotor speed and gearing.
    p = tabLayout[11];
    // Rotor speed page: labels down the left at x 24, spaced 36 pixels apart.
    lblTH = MakeLabel(p, QStringLiteral("lblTH"), QStringLiteral("Throttle"), 24, 20, 200);
    lblRPM = MakeLabel(p, QStringLiteral("lblRPM"), QString::fromUtf8("Main Blades’ RPM"), 24, 56, 200);
    lblPoles = MakeLabel(p, QStringLiteral("lblPoles"), QStringLiteral("Motor Poles"), 24, 92, 200);
    lblZC = MakeLabel(p, QStringLiteral("lblZC"), QStringLiteral("Main Drive Gear"), 24, 128, 200);
    gbSelect = Make<QGroupBox>(p, QStringLiteral("gbSelect"), 24, 164, 546, 80);
    gbSelect->setTitle(QStringLiteral("Setting the DGR"));
    rbCB = Make<QRadioButton>(gbSelect, QStringLiteral("rbCB"), 12, 30, 250, 24);
    rbCB->setText(QStringLiteral("Drive Gear Ratio"));
    rbDJC = Make<QRadioButton>(gbSelect, QStringLiteral("rbDJC"), 280, 30, 250, 24);
    rbDJC->setText(QStringLiteral("Pinion"));
    lblReRPM = MakeLabel(p, QStringLiteral("lblReRPM"), QStringLiteral("Required RPM"), 24, 264, 200);
    lblReTH = MakeLabel(p, QStringLiteral("lblReTH"), QStringLiteral("Required TH"), 24, 300, 200);
    BuildRotorControls();
    BuildRecorderPage();
    WireCalculator();

    // Receiver channel tool.
    p = tabLayout[13];
    // Four buttons per row, 110 pixels apart, in two rows.
    for (int i = 1; i <= 8; ++i) {
        rbChannel[i] = Make<QRadioButton>(p, QStringLiteral("rbChannel%1").arg(i), 24 + ((i - 1) % 4) * 110,
                                          20 + ((i - 1) / 4) * 32, 104, 24);
        rbChannel[i]->setText(QStringLiteral("channel %1").arg(i));
    }
    // Channel 1 is selected at the start.
    rbChannel[1]->setChecked(true);
    lbColor = MakeLabel(p, QStringLiteral("lbColor"), QStringLiteral("Color"), 24, 104, 100);
    cbRed = Make<QCheckBox>(p, QStringLiteral("cbRed"), 130, 102, 90, 24);
    cbRed->setText(QStringLiteral("Red"));
    cbGreen = Make<QCheckBox>(p, QStringLiteral("cbGreen"), 230, 102, 90, 24);
    cbGreen->setText(QStringLiteral("Green"));
    cbBlue = Make<QCheckBox>(p, QStringLiteral("cbBlue"), 330, 102, 90, 24);
    cbBlue->setText(QStringLiteral("Blue"));
    lbRotation = MakeLabel(p, QStringLiteral("lbRotation"), QStringLiteral("Rotation"), 24, 144, 100);
    // The rotation buttons form their own group, apart from the channel buttons.
    auto* rotation = Make<QWidget>(p, QStringLiteral("rotationGroup"), 130, 140, 300, 30);
    rbCW = Make<QRadioButton>(rotation, QStringLiteral("rbCW"), 0, 2, 90, 24);
    rbCW->setText(QStringLiteral("CW"));
    rbCCW = Make<QRadioButton>(rotation, QStringLiteral("rbCCW"), 100, 2, 90, 24);
    rbCCW->setText(QStringLiteral("CCW"));
    // CW is selected at the start.
    rbCW->setChecked(true);
    btnRead = Make<QPushButton>(p, QStringLiteral("btnRead"), 24, 190, 140, 28);
    btnRead->setText(QStringLiteral("Read Channel"));
    btnWrite = Make<QPushButton>(p, QStringLiteral("btnWrite"), 180, 190, 140, 28);
    btnWrite->setText(QStringLiteral("Write Channel"));
    // Write Channel starts disabled.
    btnWrite->setEnabled(false);
    sMessage = MakeMemo(p, QStringLiteral("sMessage"), 24, 236, 546, 240);
    // The colour and rotation controls start hidden; ApplyLanguage step 10 shows them according to
    // feature switches 9 and 10.
    for (QWidget* w : {static_cast<QWidget*>(lbColor), static_cast<QWidget*>(cbRed), static_cast<QWidget*>(cbGreen),
                       static_cast<QWidget*>(cbBlue), static_cast<QWidget*>(lbRotation), static_cast<QWidget*>(rbCW),
                       static_cast<QWidget*>(rbCCW)})
        w->setVisible(false);
}

void TfrmInterface::BuildStatusBoxes()
{
    GroupBox1 = Make<QGroupBox>(Panel4, QStringLiteral("GroupBox1"), 8, 4, 280, 86);
    GroupBox1->setTitle(QStringLiteral("Connection State"));
    Label1 = MakeLabel(GroupBox1, QStringLiteral("Label1"), QStringLiteral("ESC"), 12, 24, 150);
    Circle1 = Make<TCircle>(GroupBox1, QStringLiteral("Circle1"), 168, 24, 20, 20);
    Label2 = MakeLabel(GroupBox1, QStringLiteral("Label2"), QStringLiteral("Busy"), 12, 54, 150);
    Circle2 = Make<TCircle>(GroupBox1, QStringLiteral("Circle2"), 168, 54, 20, 20);
    btnConnect = Make<QPushButton>(GroupBox1, QStringLiteral("btnConnect"), 196, 36, 76, 28);
    // Initial caption only; ApplyLanguage step 11 sets Connect or DisConnect from m_autoConnect.
    btnConnect->setText(QStringLiteral("DisConnect"));
    connect(btnConnect, &QPushButton::clicked, this, &TfrmInterface::btnConnectClick);

    GroupBox2 = Make<QGroupBox>(Panel4, QStringLiteral("GroupBox2"), 296, 4, 290, 86);
    // These Chinese defaults are replaced by the group C rows.
    GroupBox2->setTitle(QString::fromUtf8("参数设置"));
    btnUpdate = Make<QPushButton>(GroupBox2, QStringLiteral("btnUpdate"), 12, 24, 130, 28);
    btnUpdate->setText(QString::fromUtf8("写入电调"));
    btnDefault = Make<QPushButton>(GroupBox2, QStringLiteral("btnDefault"), 148, 24, 130, 28);
    btnDefault->setText(QString::fromUtf8("恢复出厂设置"));
    Label9 = MakeLabel(GroupBox2, QStringLiteral("Label9"), QStringLiteral("Write ESC"), 12, 56, 130);
    Label10 = MakeLabel(GroupBox2, QStringLiteral("Label10"), QStringLiteral("Default"), 148, 56, 130);
    // The two help captions under the buttons are centred and set to 8-point text.
    for (QLabel* l : {Label9, Label10}) {
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPointSize(8);
        l->setFont(f);
    }
    // Both setting buttons start disabled.
    btnUpdate->setEnabled(false);
    btnDefault->setEnabled(false);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmInterface::btnUpdateClick);
    // btnUpgrade and btnUpdateFile are created in BuildFirmwarePages, which must run before this
    // function.
    connect(btnUpgrade, &QPushButton::clicked, this, &TfrmInterface::btnUpgradeClick);
    connect(btnUpdateFile, &QPushButton::clicked, this, &TfrmInterface::btnUpdateFileClick);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmInterface::btnDefaultClick);
}

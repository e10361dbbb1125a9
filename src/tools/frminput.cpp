/*
 * Builds and fills a fixed-size input dialog whose panel becomes a JPEG header picture. The
 * constructor lays out every control on Panel1 at fixed pixel positions. ApplyTexts then fills
 * captions, defaults, radio entries and combo lists from the owner's language strings and
 * integers; it must run second, because it reads the radio buttons' geometry to respace them. The
 * ECS and rotor combo boxes turn editable when "Other" or its Chinese form is chosen. OK grabs
 * Panel1 as shown into m_headerJpeg and then accepts, while Cancel rejects without writing it.
 */
#include "frminput.h"

#include "params/itemkinds.h"
#include "shell/mainwindow.h"
#include "shell/utils.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int kRow = 26;        // row pitch of the panel
constexpr int kLeftField = 104; // left column: caption at 8, field from here to 368
constexpr int kRightCaption = 380;
constexpr int kRightField = 484; // right column: caption at 380, field from here to 741
constexpr int kWideCaption = 148; // the long captions of the lower rows
constexpr int kFieldHeight = 22;

// Row 0 sits at y = 6 and row 8 at 6 + 8 x 26 = 214.
int RowY(int row) { return 6 + row * kRow; }

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, kFieldHeight);
    return l;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int w)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, kFieldHeight);
    return e;
}

TLabeledBox* MakeBox(QWidget* parent, const char* name, QWidget* field, int captionWidth, const QRect& where)
{
    // The caption width is fixed here and kept through every later resize of the box.
    auto* box = new TLabeledBox(field, captionWidth, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(where);
    return box;
}

// A value list of the sheet; a list that is not a valid range list shows its
// entries as written.
QStringList SheetList(const QString& spec)
{
    if (auto expanded = ExpandItemValues(spec, nullptr)) return *expanded;
    return SplitText(QStringLiteral("|"), spec, 0);
}

} // namespace

TLabeledBox::TLabeledBox(QWidget* field, int captionWidth, QWidget* parent) : QWidget(parent), m_field(field)
{
    m_caption = new QLabel(this);
    m_caption->setGeometry(0, 0, captionWidth, kFieldHeight);
    // The field, made without a parent, becomes the box's child and sits right of the caption.
    m_field->setParent(this);
    m_field->move(captionWidth, 0);
}

void TLabeledBox::resizeEvent(QResizeEvent*)
{
    const int captionWidth = m_caption->width();
    // A tall box keeps a one-row caption at its top: the 30-px note box gets a 22-px caption and a
    // field 30 px high.
    m_caption->setFixedHeight(std::min(height(), kFieldHeight));
    // The field takes all the width after the caption and the box's full height.
    m_field->setGeometry(captionWidth, 0, width() - captionWidth, height());
}

TfrmInput::TfrmInput(TfrmInterface* owner, const QString& pdfFileName) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmInput"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Panel1 fills the top 248 px, and the buttons sit in the strip below it.
    setFixedSize(749, 287);
    // Controls come first, because ApplyTexts reads the radio buttons' positions laid out here.
    BuildControls();
    ApplyTexts(owner, pdfFileName);
}

void TfrmInput::BuildControls()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 749, 248);
    Panel1->setAutoFillBackground(true);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, RowY(0), 150, 2 * kRow - 4);
    Image1->setScaledContents(true);
    // A built-in logo, replaced in ApplyTexts by the file the language settings name.
    Image1->setPixmap(QPixmap(QStringLiteral(":/sheet/pdflogo.jpg")));

    // Two heading rows beside the logo.
    eEvent = MakeBox(Panel1, "eEvent", new QLineEdit, 70, {168, RowY(0), 284, kFieldHeight});
    eDriver = MakeBox(Panel1, "eDriver", new QLineEdit, 70, {460, RowY(0), 281, kFieldHeight});
    eDate = MakeBox(Panel1, "eDate", new QLineEdit, 70, {168, RowY(1), 284, kFieldHeight});
    eNation = MakeBox(Panel1, "eNation", new QLineEdit, 70, {460, RowY(1), 281, kFieldHeight});

    // With these values the left caption is 92 wide and the right one 100; the ECS combo sits at x
    // = 528, left fields are 264 wide and right fields 257.
    const int leftCaption = kLeftField - 12;
    const int rightCaption = kRightField - kRightCaption - 4;
    const int ecsField = kRightCaption + kWideCaption;
    const int leftWidth = 368 - kLeftField;
    const int rightWidth = 741 - kRightField;
    lChassis = MakeLabel(Panel1, "lChassis", 8, RowY(2), leftCaption);
    eChassis = MakeEdit(Panel1, "eChassis", kLeftField, RowY(2), leftWidth);
    lTyres = MakeLabel(Panel1, "lTyres", kRightCaption, RowY(2), rightCaption);
    eTyres = MakeEdit(Panel1, "eTyres", kRightField, RowY(2), rightWidth);

    lTrack = MakeLabel(Panel1, "lTrack", 8, RowY(3), leftCaption);
    lTraction = MakeLabel(Panel1, "lTraction", kRightCaption, RowY(3), rightCaption);
    lSurface = MakeLabel(Panel1, "lSurface", 8, RowY(4), leftCaption);
    lType = MakeLabel(Panel1, "lType", kRightCaption, RowY(4), rightCaption);
    // The four radio groups: track (1, 2), traction (3-5), surface (6-8), type (9-11).
    struct Group {
        int first, last, x, y, width;
    };
    // RadioButton is filled at slots 1 to 11; these rows decide which slots each group takes.
    const Group groups[] = {
        {1, 2, kLeftField, RowY(3), leftWidth},
        {3, 5, kRightField, RowY(3), rightWidth},
        {6, 8, kLeftField, RowY(4), leftWidth},
        {9, 11, kRightField, RowY(4), rightWidth},
    };
    for (const Group& g : groups) {
        // All buttons share Panel1 as their parent, so without a group each they would exclude one
        // another as one set of eleven.
        auto* exclusive = new QButtonGroup(this);
        // Three columns even for the two-button group, so columns line up across rows: 264 / 3
        // gives 88-px steps with 86-px buttons on the left.
        const int pitch = g.width / 3;
        for (int k = g.first; k <= g.last; ++k) {
            auto* rb = new QRadioButton(Panel1);
            rb->setObjectName(QStringLiteral("RadioButton%1").arg(k));
            rb->setGeometry(g.x + (k - g.first) * pitch, g.y, pitch - 2, kFieldHeight);
            exclusive->addButton(rb);
            RadioButton[static_cast<size_t>(k)] = rb;
        }
    }

    lMotor = MakeLabel(Panel1, "lMotor", 8, RowY(5), leftCaption);
    eMotor = MakeEdit(Panel1, "eMotor", kLeftField, RowY(5), leftWidth);
    lRotor = MakeLabel(Panel1, "lRotor", kRightCaption, RowY(5), rightCaption);
    eRotor = new QComboBox(Panel1);
    eRotor->setObjectName(QStringLiteral("eRotor"));
    eRotor->setGeometry(kRightField, RowY(5), rightWidth, kFieldHeight);

    lBattery = MakeLabel(Panel1, "lBattery", 8, RowY(6), leftCaption);
    eBattery = MakeEdit(Panel1, "eBattery", kLeftField, RowY(6), leftWidth);
    lEcs = MakeLabel(Panel1, "lEcs", kRightCaption, RowY(6), kWideCaption - 4);
    eEcs = new QComboBox(Panel1);
    eEcs->setObjectName(QStringLiteral("eEcs"));
    eEcs->setGeometry(ecsField, RowY(6), 96, kFieldHeight);
    // The version field takes the rest of the row after the 96-px combo and a 4-px gap, from 628
    // to 741.
    eVersion = MakeEdit(Panel1, "eVersion", ecsField + 100, RowY(6), 741 - ecsField - 100);

    eEndbell = MakeBox(Panel1, "eEndbell", new QLineEdit, 120, {8, RowY(7), 360, kFieldHeight});
    eFinal = MakeBox(Panel1, "eFinal", new QLineEdit, kWideCaption, {kRightCaption, RowY(7), 361, kFieldHeight});
    // The note box fills the panel below row 8: 248 - 214 - 4 = 30 px high.
    eNote = MakeBox(Panel1, "eNote", new QPlainTextEdit, kLeftField - 8, {8, RowY(8), 733, 248 - RowY(8) - 4});

    for (QComboBox* combo : {eEcs, eRotor}) {
        // Text typed in the editable state is never added to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // A choice of the list is the change that decides whether the box takes free text.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { ComboTextBoxChange(combo); });
    }

    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(560, 256, 80, 24);
    // Enter in a field presses OK.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(652, 256, 80, 24);
    connect(btnOk, &QPushButton::clicked, this, &TfrmInput::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmInput::ApplyTexts(TfrmInterface* owner, const QString& pdfFileName)
{
    auto text = [owner](const char* key, const char* def) {
        // A missing language key falls back to the default text, decoded as UTF-8.
        return owner->LangText(QString::fromLatin1(key), QString::fromUtf8(def));
    };
    // Valid only for boxes built around a QLineEdit, which excludes eNote.
    auto edit = [](TLabeledBox* box) { return static_cast<QLineEdit*>(box->field()); };

    setWindowTitle(text("export_input", "Input"));
    owner->LoadImageFile(Image1, owner->LangIni()->ReadString(QStringLiteral("common"), QStringLiteral("export_logo"),
                                                             QStringLiteral("pdflogo.jpg")));
    eEvent->caption()->setText(text("export_event", "EVENT:"));
    eDriver->caption()->setText(text("export_driver", "DRIVER:"));
    // The export file's name without its last suffix is the default driver: "race.final.pdf" gives
    // "race.final".
    edit(eDriver)->setText(QFileInfo(pdfFileName).completeBaseName());
    eDate->caption()->setText(text("export_date", "DATE:"));
    edit(eDate)->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    lChassis->setText(text("export_chassis", "CHASSIS:"));
    eNation->caption()->setText(text("export_nation", "NATION:"));
    lTyres->setText(text("export_tyres", "Tyres Used:"));
    lTrack->setText(text("export_track", "TRACK:"));
    lTraction->setText(text("export_traction", "TRACTION:"));
    lSurface->setText(text("export_surface", "SURFACE:"));
    lType->setText(text("export_type", "TYPE:"));
    eNote->caption()->setText(text("export_note", "NOTE:"));
    lEcs->setText(text("export_ecs", "ECS/Firmware Version:"));
    // The firmware bytes are decoded in the local 8-bit encoding.
    eVersion->setText(QString::fromLocal8Bit(owner->m_escInfo.firmware));
    lMotor->setText(text("export_motor", "MOTOR:"));
    lRotor->setText(text("export_rotor", "ROTOR:"));
    eEndbell->caption()->setText(text("export_endbell", "ENDBELL TIMING:"));
    eFinal->caption()->setText(text("export_final", "FINAL DRIVE RATIO:"));
    edit(eFinal)->setText(text("export_final_value", ""));
    lBattery->setText(text("export_battery", "BATTERY:"));
    btnOk->setText(text("btn_Ok", "Ok"));
    btnCancel->setText(text("btn_Cancel", "Cancel"));

    const SharedIni lang = owner->LangIni();
    auto index = [&lang](const char* key) {
        // A missing key reads as 0, so the first entry is the default choice.
        return lang->ReadInteger(QStringLiteral("common"), QString::fromLatin1(key), 0);
    };
    // Radio groups: entry k of the list on the group's button k; buttons
    // without an entry are hidden, and an index outside the shown buttons
    // checks none.
    struct Choice {
        int first, last;
        const char* items;
        const char* def;
        const char* indexKey;
    };
    const Choice choices[] = {
        {1, 2, "export_track_items", "INDOOR|DOTDOOR", "export_track_index"},
        {3, 5, "export_traction_items", "LOW|MED|HIGH", "export_traction_index"},
        {6, 8, "export_surface_items", "ASPHALT|CONCRETE|CARPET", "export_surface_index"},
        {9, 11, "export_type_items", "TECHNICAL|MIXED|FAST", "export_type_index"},
    };
    for (const Choice& c : choices) {
        const QStringList entries = SheetList(text(c.items, c.def));
        const int chosen = index(c.indexKey);
        // Columns at even steps; a long entry pushes the next one along.
        const QRect first = RadioButton[static_cast<size_t>(c.first)]->geometry();
        const int pitch = first.width() + 2;
        int right = first.x();
        for (int k = c.first; k <= c.last; ++k) {
            QRadioButton* rb = RadioButton[static_cast<size_t>(k)];
            const int position = k - c.first;
            // Buttons past the list's end are hidden and get empty text.
            rb->setVisible(position < entries.size());
            rb->setText(entries.value(position));
            // Only a shown position is checked; a negative or too-large index leaves the group
            // unchecked.
            if (position == chosen && position < entries.size()) rb->setChecked(true);
            // With the first button at 104 and 86 wide, pitch is 88; if that entry needs 120 px it
            // spans 104 to 224, so the next button starts at max(192, 230) = 230 instead of
            // overlapping.
            const int x = std::max(first.x() + position * pitch, right);
            const int w = std::max(pitch - 2, rb->sizeHint().width());
            rb->setGeometry(x, first.y(), w, first.height());
            right = x + w + 6;
        }
    }
    const std::pair<QComboBox*, std::pair<const char*, const char*>> lists[] = {
        {eEcs, {"export_ecs_items", "export_ecs_index"}},
        {eRotor, {"export_rotor_items", "export_rotor_index"}},
    };
    for (const auto& [combo, keys] : lists) {
        combo->addItems(SheetList(text(keys.first, "A|B")));
        const int chosen = index(keys.second);
        // An index outside the list leaves no entry chosen.
        combo->setCurrentIndex(chosen >= 0 && chosen < combo->count() ? chosen : -1);
        // Runs the free-text check directly, because setCurrentIndex emits nothing when the index
        // is already the current one.
        ComboTextBoxChange(combo);
    }
}

void TfrmInput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main window, also where that reaches past the screen.
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
}

QSize TfrmInput::panelSize() const { return Panel1->size(); }

void TfrmInput::ComboTextBoxChange(QComboBox* sender)
{
    const QString t = sender->currentText();
    // Only these two exact texts switch to free text; any other entry returns the box to a plain
    // list.
    const bool freeText = t == QLatin1String("Other") || t == QString::fromUtf8("其他");
    // Returns when the editable state already matches, so focus and selection change only on a
    // switch.
    if (sender->isEditable() == freeText) return;
    sender->setEditable(freeText);
    if (freeText) {
        // Free text stays as typed: no completion towards the list's entries.
        sender->setCompleter(nullptr);
        // Focus and a selected text let the user type over the entry at once.
        sender->lineEdit()->setFocus();
        sender->lineEdit()->selectAll();
    }
}

void TfrmInput::SnapshotPanel()
{
    // The whole panel is grabbed as shown, with its current texts and checked buttons.
    const QPixmap picture = Panel1->grab(QRect(QPoint(0, 0), Panel1->size()));
    QBuffer buffer(&m_headerJpeg);
    buffer.open(QIODevice::WriteOnly);
    // Written as a JPEG at quality 100 into m_headerJpeg through the buffer.
    picture.toImage().save(&buffer, "JPG", 100);
}

void TfrmInput::btnOkClick()
{
    // Taken before accept, so the picture is ready once the dialog has returned Accepted.
    SnapshotPanel();
    accept();
}

int TfrmInput::CheckedIndex(std::initializer_list<const QRadioButton*> group)
{
    // Gives the position of the first checked button in the order passed, or -1 when none is
    // checked: {RadioButton[3], RadioButton[4], RadioButton[5]} with the middle one checked gives
    // 1.
    int k = 0;
    for (const QRadioButton* rb : group) {
        if (rb->isChecked()) return k;
        ++k;
    }
    return -1;
}

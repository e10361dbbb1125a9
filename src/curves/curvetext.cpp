/*
 * Picks the editor for an item kind and converts a curve table between its bytes and the hex text
 * held in the item's text box.
 */
#include "curvetext.h"

#include "shell/utils.h"

CurveEditorKind ChooseCurveEditor(int mode, bool advanced)
{
    // Kinds 8 and 12 get the key-point editors only when advanced is set; kind 9 gets Graph either
    // way. For example, mode 12 without advanced gives Graph2.
    switch (mode) {
    case 8: return advanced ? CurveEditorKind::Curve256 : CurveEditorKind::Graph;
    case 12: return advanced ? CurveEditorKind::Curve64 : CurveEditorKind::Graph2;
    case 9: return CurveEditorKind::Graph;
    case 3:
    case 4: return CurveEditorKind::Adjust;
    default: return CurveEditorKind::None;
    }
}

std::optional<QByteArray> DecodeCurveTable(const QString& text, int bytes)
{
    // The length is checked before decoding: 256 bytes need exactly 512 characters, and a count of
    // zero or below is refused.
    if (bytes <= 0 || text.size() != 2 * bytes) return std::nullopt;
    const QByteArray latin = text.toLatin1();
    QByteArray out(bytes, '\0');
    const int n = HtoD(latin.constData(), reinterpret_cast<uint8_t*>(out.data()), bytes);
    if (n != bytes) return std::nullopt;
    return out;
}

QString CurveTableText(const QByteArray& table)
{
    return QString::fromLatin1(BytesToHexString(table.constData(), static_cast<int>(table.size())));
}

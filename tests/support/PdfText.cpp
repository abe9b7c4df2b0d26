/*
 * Reads a PDF back by matching patterns on its bytes instead of following its structure. textOf()
 * locates the objects, inflates their streams, builds a table from glyph codes to characters for
 * the fonts, then translates the strings drawn, taking the streams in order of object number.
 * Bytes become strings as Latin-1, one character for one byte, so offsets found in a string also
 * hold in the byte array.
 */
#include "tests/support/PdfText.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

namespace {

// The objects of a PDF as Qt writes them ("N 0 obj" on a line of its own): where each one's
// text begins, by its number.
QMap<int, qsizetype> objectsOf(const QByteArray& pdf) {
    QMap<int, qsizetype> objects;
    // The offset kept is the one just past "obj". If a number occurs twice, the later object
    // replaces the earlier.
    static const QRegularExpression start(QStringLiteral("\\n(\\d+) 0 obj\\b"));
    for (const auto& m : start.globalMatch(QString::fromLatin1(pdf)))
        objects.insert(m.captured(1).toInt(), m.capturedEnd());
    return objects;
}

// The part of an object before its stream (or all of it): its dictionary.
QByteArray headOf(const QByteArray& pdf, qsizetype at) {
    const qsizetype end = pdf.indexOf("endobj", at);
    // For an object without a stream this finds the stream of a later object, hence the comparison
    // with end.
    const qsizetype stream = pdf.indexOf("stream", at);
    return pdf.mid(at, (stream >= 0 && stream < end ? stream : end) - at);
}

// The streams of a PDF by object number, inflated where they are compressed.
QMap<int, QByteArray> streamsOf(const QByteArray& pdf) {
    const QMap<int, qsizetype> objects = objectsOf(pdf);
    static const QRegularExpression length(QStringLiteral("/Length (\\d+)( 0 R)?"));
    QMap<int, QByteArray> streams;
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const QByteArray head = headOf(pdf, object.value());
        const qsizetype end = pdf.indexOf("endobj", object.value());
        qsizetype begin = pdf.indexOf("stream", object.value());
        const auto m = length.match(QString::fromLatin1(head));
        // A stream that begins past this object's end belongs to a later one.
        if (begin < 0 || begin > end || !m.hasMatch())
            continue;
        // The length is written directly or as a reference: "/Length 120" gives 120, while
        // "/Length 7 0 R" reads the number that is the whole body of object 7.
        const qsizetype size =
            m.captured(2).isEmpty()
                ? m.captured(1).toLongLong()
                : headOf(pdf, objects.value(m.captured(1).toInt())).trimmed().toLongLong();
        // Steps over the word "stream" and its line end, CR LF or a single character. The data
        // begins right there, and one byte too many or too few would spoil the inflating.
        begin += 6;
        begin += pdf.mid(begin, 2) == "\r\n" ? 2 : 1;
        QByteArray bytes = pdf.mid(begin, size);
        if (head.contains("/FlateDecode")) {
            // qUncompress wants the inflated size first; a guess too small is grown.
            const quint32 guess = quint32(bytes.size()) * 8 + 1024;
            // The size goes in front as four bytes, highest first: 100 compressed bytes give a
            // guess of 1824, stored as 00 00 07 20.
            QByteArray sized(4, '\0');
            for (int k = 0; k < 4; ++k)
                sized[k] = char(guess >> (24 - 8 * k));
            bytes = qUncompress(sized + bytes);
        }
        streams.insert(object.key(), bytes);
    }
    return streams;
}

// The glyph codes a ToUnicode map gives characters for.
QHash<uint, QString> toUnicode(const QByteArray& cmap) {
    QHash<uint, QString> map;
    const auto text = [](const QString& hex) {
        QString out;
        // Four hex digits make one UTF-16 unit, so "00480069" gives "Hi". Fewer than four left
        // over are ignored.
        for (qsizetype k = 0; k + 4 <= hex.size(); k += 4)
            out += QChar(char16_t(hex.mid(k, 4).toUInt(nullptr, 16)));
        return out;
    };
    const QString source = QString::fromLatin1(cmap);
    static const QRegularExpression range(
        QStringLiteral("<([0-9a-fA-F]+)>\\s*<([0-9a-fA-F]+)>\\s*(<[0-9a-fA-F]+>|\\[[^\\]]*\\])"));
    static const QRegularExpression single(QStringLiteral("<([0-9a-fA-F]+)>\\s*<([0-9a-fA-F]+)>"));
    static const QRegularExpression hex(QStringLiteral("<([0-9a-fA-F]+)>"));
    // Splitting here leaves pieces that start with "range" or "char", which tells the two kinds of
    // block apart. The piece before the first marker starts with neither and is passed over.
    for (const QString& block : source.split(QStringLiteral("beginbf"))) {
        const QString body = block.section(QStringLiteral("endbf"), 0, 0);
        if (body.startsWith(QStringLiteral("range"))) {
            for (const auto& m : range.globalMatch(body)) {
                const uint first = m.captured(1).toUInt(nullptr, 16);
                const uint last = m.captured(2).toUInt(nullptr, 16);
                if (m.captured(3).startsWith(u'[')) {
                    // In the array form, successive codes from first on take the strings in turn;
                    // the array's length decides where it ends, not last.
                    uint code = first;
                    for (const auto& each : hex.globalMatch(m.captured(3)))
                        map.insert(code++, text(each.captured(1)));
                } else {
                    // The middle part drops the angle brackets. Only the last UTF-16 unit then
                    // counts up: <0003> <0005> <0041> maps 3 to A, 4 to B and 5 to C.
                    const QString start = text(m.captured(3).mid(1, m.captured(3).size() - 2));
                    for (uint code = first; code <= last && !start.isEmpty(); ++code)
                        map.insert(code,
                                   start.left(start.size() - 1) +
                                       QChar(char16_t(start.back().unicode() + (code - first))));
                }
            }
        } else if (body.startsWith(QStringLiteral("char"))) {
            for (const auto& m : single.globalMatch(body))
                map.insert(m.captured(1).toUInt(nullptr, 16), text(m.captured(2)));
        }
    }
    return map;
}

} // namespace

int pageObjects(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

QString textOf(const QByteArray& pdf) {
    const QMap<int, qsizetype> objects = objectsOf(pdf);
    const QMap<int, QByteArray> streams = streamsOf(pdf);
    const QString whole = QString::fromLatin1(pdf);
    QHash<QString, QHash<uint, QString>> fonts;
    // Font names are gathered over the whole file, not per page, so a name that occurs again with
    // another object takes the later map.
    static const QRegularExpression font(QStringLiteral("/(F\\d+) (\\d+) 0 R"));
    static const QRegularExpression map(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    for (const auto& m : font.globalMatch(whole)) {
        const QByteArray head = headOf(pdf, objects.value(m.captured(2).toInt()));
        const auto cmap = map.match(QString::fromLatin1(head));
        if (cmap.hasMatch())
            fonts.insert(m.captured(1), toUnicode(streams.value(cmap.captured(1).toInt())));
    }
    // The first font chosen in a block is applied to all of it.
    static const QRegularExpression chosen(QStringLiteral("/(F\\d+) [0-9.]+ Tf"));
    // Each hex string is looked up as a single glyph code, however many digits it has.
    static const QRegularExpression glyph(QStringLiteral("<([0-9a-fA-F]+)>\\s*Tj"));
    QString out;
    for (const QByteArray& stream : streams) {
        // "ET" closes a text object, so each piece holds at most one and gives one line. Pieces
        // that choose no font, such as the rest after the last "ET", give none.
        for (const QString& block : QString::fromLatin1(stream).split(QStringLiteral("\nET"))) {
            const auto named = chosen.match(block);
            if (!named.hasMatch())
                continue;
            // A font without a ToUnicode map yields an empty table here, and its glyphs come out
            // as "?".
            const QHash<uint, QString> codes = fonts.value(named.captured(1));
            for (const auto& m : glyph.globalMatch(block))
                out += codes.value(m.captured(1).toUInt(nullptr, 16), QStringLiteral("?"));
            out += u'\n';
        }
    }
    out.replace(u'\t', u' ');
    return out;
}

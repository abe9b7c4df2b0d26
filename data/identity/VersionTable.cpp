#include "data/identity/VersionTable.h"

namespace {

// Takes the zero-terminated text at `pos`; false when the block ends without a terminator.
bool takeText(const QByteArray& block, qsizetype& pos, QString& text) {
    const qsizetype end = block.indexOf('\0', pos);
    if (end < 0)
        return false;
    text = QString::fromUtf8(block.constData() + pos, end - pos);
    pos = end + 1;
    return true;
}

} // namespace

bool findVersionTableValue(const QByteArray& block, const QString& table, const QString& name,
                           QString& value) {
    qsizetype pos = 0;
    QString tableName;
    while (takeText(block, pos, tableName) && !tableName.isEmpty()) {
        const bool wanted = tableName.compare(table, Qt::CaseInsensitive) == 0;
        QString valueName;
        QString text;
        while (takeText(block, pos, valueName) && !valueName.isEmpty()) {
            if (!takeText(block, pos, text))
                return false;
            if (wanted && valueName.compare(name, Qt::CaseInsensitive) == 0) {
                value = text;
                return true;
            }
        }
        if (wanted)
            return false;
    }
    return false;
}

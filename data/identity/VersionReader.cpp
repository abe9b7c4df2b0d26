#include "data/identity/VersionReader.h"

#include "data/identity/VersionResource.h"

namespace {

// The code-page part of the table name is always Windows Latin 1.
const QString kCodePage = QStringLiteral("04E4");

} // namespace

VersionReader::VersionReader(QObject* owner) : QObject(owner), langId_(QStringLiteral("0409")) {}

void VersionReader::read() {
    const QByteArray block = loadVersionResource(exeName_);
    if (block.isEmpty())
        return;
    const QString table = langId_ + kCodePage;
    const struct {
        const char* name;
        QString VersionReader::*field;
    } values[] = {
        {"CompanyName", &VersionReader::companyName_},
        {"FileDescription", &VersionReader::fileDescription_},
        {"FileVersion", &VersionReader::fileVersion_},
        {"InternalName", &VersionReader::internalName_},
        {"LegalCopyright", &VersionReader::legalCopyright_},
        {"LegalTradeMarks", &VersionReader::legalTradeMarks_},
        {"ProductName", &VersionReader::productName_},
        {"Comments", &VersionReader::comments_},
        {"LastCompiledTime", &VersionReader::lastCompiledTime_},
    };
    for (const auto& entry : values) {
        QString text;
        if (!findVersionValue(block, table, QString::fromLatin1(entry.name), text))
            text.clear();
        this->*entry.field = text;
    }
}

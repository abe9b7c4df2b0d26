#include "data/identity/verinfo2.h"

#include "data/identity/GetVersion.h"

namespace {

// The code-page part of the table name is always Windows Latin 1.
const QString kCodePage = QStringLiteral("04E4");

} // namespace

TEPInfoExe::TEPInfoExe(QObject* owner) : QObject(owner), FLangId(QStringLiteral("0409")) {}

void TEPInfoExe::Execute() {
    const QByteArray block = load_version_info(FExeName);
    if (block.isEmpty())
        return;
    const QString table = FLangId + kCodePage;
    const struct {
        const char* name;
        QString TEPInfoExe::*field;
    } values[] = {
        {"CompanyName", &TEPInfoExe::FCompanyName},
        {"FileDescription", &TEPInfoExe::FFileDescription},
        {"FileVersion", &TEPInfoExe::FFileVersion},
        {"InternalName", &TEPInfoExe::FInternalName},
        {"LegalCopyright", &TEPInfoExe::FLegalCopyright},
        {"LegalTradeMarks", &TEPInfoExe::FLegalTradeMarks},
        {"ProductName", &TEPInfoExe::FProductName},
        {"Comments", &TEPInfoExe::FComments},
        {"LastCompiledTime", &TEPInfoExe::FLastCompiledTime},
    };
    for (const auto& entry : values) {
        QString text;
        if (!query_version_value(block, table, QString::fromLatin1(entry.name), text))
            text.clear();
        this->*entry.field = text;
    }
}

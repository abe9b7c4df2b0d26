// Version values outside Windows: the string table that cmake/VersionInfo.cmake embeds in the
// section ".korvel_verinfo" of the executable.
#include "data/identity/VersionResource.h"

#include "data/identity/ElfSection.h"
#include "data/identity/PlatformServices.h"
#include "data/identity/VersionTable.h"

namespace {

const QByteArray kVersionSection = QByteArrayLiteral(".korvel_verinfo");

} // namespace

QByteArray loadVersionResource(const QString& fileName) {
    const QString path = locateBesideProgram(fileName);
    if (path.isEmpty())
        return {};
    return readElfSection(path, kVersionSection);
}

bool findVersionValue(const QByteArray& block, const QString& table, const QString& name,
                      QString& value) {
    return findVersionTableValue(block, table, name, value);
}

// Version values outside Windows: the string table that cmake/VersionInfo.cmake embeds in the
// section ".korvel_verinfo" of the executable.
#include "data/identity/GetVersion.h"

#include "data/identity/ElfSection.h"
#include "data/identity/PlatformServices.h"
#include "data/identity/VersionTable.h"

namespace {

const QByteArray kVersionSection = QByteArrayLiteral(".korvel_verinfo");

} // namespace

QByteArray load_version_info(const QString& fileName) {
    const QString path = locate_beside_program(fileName);
    if (path.isEmpty())
        return {};
    return read_elf_section(path, kVersionSection);
}

bool query_version_value(const QByteArray& block, const QString& table, const QString& name,
                         QString& value) {
    return find_version_table_value(block, table, name, value);
}

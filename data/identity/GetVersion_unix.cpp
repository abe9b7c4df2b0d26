// Version values outside Windows: the string table that cmake/VersionInfo.cmake embeds in the
// section ".korvel_verinfo" of the executable.
#include "data/identity/GetVersion.h"

#include "data/identity/ElfSection.h"
#include "data/identity/PlatformServices.h"
#include "data/identity/VersionTable.h"

#include <QFileInfo>

namespace {

const QByteArray kVersionSection = QByteArrayLiteral(".korvel_verinfo");

// Like the Windows loader, a bare name is looked for in the program's folder first.
QString locateFile(const QString& fileName) {
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        return fileName;
    const QString inProgramFolder = program_folder() + fileName;
    return QFileInfo::exists(inProgramFolder) ? inProgramFolder : fileName;
}

} // namespace

QByteArray load_version_info(const QString& fileName) {
    const QString path = locateFile(fileName);
    if (path.isEmpty())
        return {};
    return read_elf_section(path, kVersionSection);
}

bool query_version_value(const QByteArray& block, const QString& table, const QString& name,
                         QString& value) {
    return find_version_table_value(block, table, name, value);
}

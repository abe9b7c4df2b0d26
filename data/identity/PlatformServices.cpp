/*
 * Holds the one pointer that decides which platform services the process uses, and builds the path
 * helpers on top of it. A null pointer stands for the real services. The helpers ask for the
 * services at each call, so a replacement takes effect at once.
 */
#include "data/identity/PlatformServices.h"

#include "data/identity/FolderExists.h"

#include <QDir>
#include <QFileInfo>

namespace {

const AppPlatformServices* currentServices = nullptr;

} // namespace

const AppPlatformServices& platformServices() {
    return currentServices != nullptr ? *currentServices : realPlatformServices();
}

void setPlatformServices(const AppPlatformServices* services) {
    currentServices = services;
}

// The old pointer is saved before it is replaced, so nested guards unwind in reverse order. Only
// the address is kept: the services must outlive the guard.
ScopedPlatformServices::ScopedPlatformServices(const AppPlatformServices& services)
    : previous_(currentServices) {
    currentServices = &services;
}

ScopedPlatformServices::~ScopedPlatformServices() {
    currentServices = previous_;
}

QString AppPlatformServices::userSettingsFolder(const QString& /*maker*/,
                                                const QString& /*product*/) const {
    return {};
}

bool AppPlatformServices::mayCreateFileIn(const QString& folder) const {
    const QFileInfo info(folder);
    // A writable plain file would pass the second test alone.
    return info.isDir() && info.isWritable();
}

QString pathDelimiter() {
    return QString(QDir::separator());
}

QString programFolder() {
    const QString file = platformServices().programFilePath();
    QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    // A root folder such as "/" already ends with the separator.
    if (!folder.endsWith(pathDelimiter()))
        folder += pathDelimiter();
    return folder;
}

QString locateBesideProgram(const QString& fileName) {
    // QFileInfo knows this system's separators (and drive letters).
    if (fileName.isEmpty() || QFileInfo(fileName).fileName() != fileName)
        return fileName;
    const QString inProgramFolder = programFolder() + fileName;
    return QFileInfo::exists(inProgramFolder) ? inProgramFolder : fileName;
}

bool folderExistsFollowingLinks(const QString& path) {
    return QFileInfo(path).isDir();
}

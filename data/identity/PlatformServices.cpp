#include "data/identity/PlatformServices.h"

#include "data/identity/FolderExists.h"

#include <QDir>
#include <QFileInfo>

namespace {

const AppPlatformServices* currentServices = nullptr;

} // namespace

const AppPlatformServices& platform_services() {
    return currentServices != nullptr ? *currentServices : real_platform_services();
}

void set_platform_services(const AppPlatformServices* services) {
    currentServices = services;
}

ScopedPlatformServices::ScopedPlatformServices(const AppPlatformServices& services)
    : previous_(currentServices) {
    currentServices = &services;
}

ScopedPlatformServices::~ScopedPlatformServices() {
    currentServices = previous_;
}

QString path_delim() {
    return QString(QDir::separator());
}

QString program_folder() {
    const QString file = platform_services().programFilePath();
    QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    if (!folder.endsWith(path_delim()))
        folder += path_delim();
    return folder;
}

QString locate_beside_program(const QString& fileName) {
    // QFileInfo knows this system's separators (and drive letters).
    if (fileName.isEmpty() || QFileInfo(fileName).fileName() != fileName)
        return fileName;
    const QString inProgramFolder = program_folder() + fileName;
    return QFileInfo::exists(inProgramFolder) ? inProgramFolder : fileName;
}

bool folder_exists_following_links(const QString& path) {
    return QFileInfo(path).isDir();
}

#include "data/identity/PlatformServices.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "data/identity/PlatformServicesShared.h"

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

// Shared by the real services of every system: the machine-wide settings through QSettings,
// which is the registry on Windows and /etc/xdg/<maker>/<product>.conf on Linux.
QString read_machine_setting(const QString& maker, const QString& product, const QString& subKey,
                             const QString& valueName) {
    const QSettings settings(QSettings::NativeFormat, QSettings::SystemScope, maker, product);
    const QString key = subKey.isEmpty() ? valueName : subKey + QLatin1Char('/') + valueName;
    const QVariant value = settings.value(key);
    // An unquoted value with commas comes back from an INI file as a list.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool folder_exists_following_links(const QString& path) {
    return QFileInfo(path).isDir();
}

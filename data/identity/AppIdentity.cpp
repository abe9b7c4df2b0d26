/*
 * Collects the program's version texts and settings folder in the global appIdentity, then works
 * out where the user files lie. The order in loadAppIdentity matters, because the folder search
 * reads the version prefix from the global. The path found is only returned; storing it in
 * dataFolder is left to the caller.
 */
#include "data/identity/AppIdentity.h"

#include "data/identity/VersionReader.h"

#include "KorvelVersionValues.h"

#include <QFileInfo>

AppIdentity appIdentity;

namespace {

const QString kMaker = QStringLiteral("Tervane Software");
const QString kProductFolder = QStringLiteral("Kalibrix");
const QString kMakerFolder = QStringLiteral("Tervane");
const QString kUserFilesValue = QStringLiteral("UserFilesPath");
const QString kViewerFolder = QStringLiteral("Korvel Viewer");

} // namespace

QString defaultProductName() {
    return QStringLiteral(KORVEL_PRODUCT_NAME);
}

QString makerWebAddress() {
    return QStringLiteral(KORVEL_MAKER_WEB_ADDRESS);
}

QString versionPrefixOf(const QString& version) {
    return version.left(3);
}

QString loadAppIdentity() {
    {
        VersionReader reader;
        reader.setExeName(QFileInfo(platformServices().programFilePath()).fileName());
        reader.read();
        appIdentity.version = reader.fileVersion();
        // An empty product name or comment is replaced by a built-in text; the version has no such
        // default and is taken as it comes.
        appIdentity.productName =
            reader.productName().isEmpty() ? defaultProductName() : reader.productName();
        appIdentity.webAddress =
            reader.comments().isEmpty() ? makerWebAddress() : reader.comments();
    }
    // The registry step of the resolution reads the prefix, so it is set first.
    appIdentity.versionPrefix = versionPrefixOf(appIdentity.version);
    appIdentity.userSettingsFolder = platformServices().userSettingsFolder(kMaker, kViewerFolder);
    return userFilesFolder(kMaker, kProductFolder, kMakerFolder);
}

QString userFilesFolder(const QString& maker, const QString& productFolder,
                        const QString& makerFolder) {
    return userFilesFolder(platformServices(), maker, productFolder, makerFolder);
}

QString userFilesFolder(const AppPlatformServices& services, const QString& maker,
                        const QString& productFolder, const QString& makerFolder) {
    const QString sep = pathDelimiter();
    const QString below = makerFolder + sep + productFolder + sep;
    // programFolder() takes no services but asks for those in use, so the ones passed in must be
    // in place while it runs.
    const ScopedPlatformServices inUse(services);

    QString candidate;
    QString documents;
    // Once a documents folder is reported the machine setting is not consulted, even if the path
    // built from it turns out not to exist.
    if (services.commonDocumentsFolder(documents)) {
        candidate = documents + sep + below;
    } else {
        // A value that already ends with a separator gives a doubled one, which is harmless.
        const QString userFiles = services.machineSetting(
            maker, productFolder, appIdentity.versionPrefix, kUserFilesValue);
        // A value of /srv/d with maker folder M and product folder P gives /srv/d/M/P/, while an
        // empty value leads straight to the program folder.
        candidate = userFiles.isEmpty() ? programFolder() : userFiles + sep + below;
    }
    return services.folderExists(candidate) ? candidate : programFolder();
}

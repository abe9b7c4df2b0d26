// The program's identity and its data folder, established once at start-up.
#pragma once

#include "data/identity/PlatformServices.h"

#include <QString>

struct AppIdentity {
    QString version;       // the program file's FileVersion, such as "1.0.1.3"
    QString versionPrefix; // the first three characters of version
    QString productName;   // ProductName, or "Korvel Viewer"
    QString webAddress;    // Comments, or the maker's web address
    QString dataFolder;    // never empty, ends with the separator
    // This user's own settings folder (see AppPlatformServices::userSettingsFolder), ending
    // with the separator; empty when the system gives none.
    QString userSettingsFolder;
};

// Filled by loadAppIdentity (and dataFolder by its caller); only read afterwards.
extern AppIdentity appIdentity;

// The product name and the maker's web address used when the version values lack them.
QString defaultProductName();
QString makerWebAddress();

// Fills version, versionPrefix, productName and webAddress of appIdentity from the program
// file's version values and userSettingsFolder from the services in use, then resolves and
// returns the data folder. Never fails.
QString loadAppIdentity();

// The first three characters of a version text, or the whole text when shorter.
QString versionPrefixOf(const QString& version);

// The data folder: <all-users documents>/<makerFolder>/<productFolder>/, else the folder
// named by the machine setting UserFilesPath of <maker>\<productFolder>\<version prefix>
// followed by <makerFolder>/<productFolder>/, else (or when that folder does not exist) the
// program folder. Always ends with the separator; creates nothing. Uses
// appIdentity.versionPrefix and the services in use (see PlatformServices.h).
QString userFilesFolder(const QString& maker, const QString& productFolder,
                        const QString& makerFolder);
QString userFilesFolder(const AppPlatformServices& services, const QString& maker,
                        const QString& productFolder, const QString& makerFolder);

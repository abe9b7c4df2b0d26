// The program's identity and its data folder, established once at start-up.
#pragma once

#include "data/identity/PlatformServices.h"

#include <QString>

struct TAppInfo {
    QString version;        // the program file's FileVersion, such as "1.0.1.3"
    QString version_prefix; // the first three characters of version
    QString product_name;   // ProductName, or "Korvel Viewer"
    QString web_address;    // Comments, or the maker's web address
    QString data_folder;    // never empty, ends with the separator
};

// Filled by init_app_info (and data_folder by its caller); only read afterwards.
extern TAppInfo AppInfo;

// The product name and the maker's web address used when the version values lack them.
QString default_product_name();
QString maker_web_address();

// Fills version, version_prefix, product_name and web_address of AppInfo from the program
// file's version values, then resolves and returns the data folder. Never fails.
QString init_app_info();

// The first three characters of a version text, or the whole text when shorter.
QString version_prefix_of(const QString& version);

// The data folder: <all-users documents>/<makerFolder>/<productFolder>/, else the folder
// named by the machine setting UserFilesPath of <maker>\<productFolder>\<version prefix>
// followed by <makerFolder>/<productFolder>/, else (or when that folder does not exist) the
// program folder. Always ends with the separator; creates nothing. Uses
// AppInfo.version_prefix and the services in use (see PlatformServices.h).
QString get_user_files_folder(const QString& maker, const QString& productFolder,
                              const QString& makerFolder);
QString get_user_files_folder(const AppPlatformServices& services, const QString& maker,
                              const QString& productFolder, const QString& makerFolder);

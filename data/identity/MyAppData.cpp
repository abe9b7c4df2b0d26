/*
 * Fills the global AppInfo from the version values of the program file and finds the folder for
 * user files, trying the documents folder or a machine setting before the program folder.
 * init_app_info has to run before AppInfo is read elsewhere, and its caller puts the returned path
 * into data_folder. A folder search made earlier would look up the setting with an empty version
 * prefix.
 */
#include "data/identity/MyAppData.h"

#include "data/identity/verinfo2.h"

#include "KorvelVersionValues.h"

#include <QFileInfo>

TAppInfo AppInfo;

namespace {

const QString kMaker = QStringLiteral("Tervane Software");
const QString kProductFolder = QStringLiteral("Kalibrix");
const QString kMakerFolder = QStringLiteral("Tervane");
const QString kUserFilesValue = QStringLiteral("UserFilesPath");

} // namespace

QString default_product_name() {
    return QStringLiteral(KORVEL_PRODUCT_NAME);
}

QString maker_web_address() {
    return QStringLiteral(KORVEL_MAKER_WEB_ADDRESS);
}

QString version_prefix_of(const QString& version) {
    // left() gives a shorter text back whole, so an empty version yields an empty prefix.
    return version.left(3);
}

QString init_app_info() {
    {
        TEPInfoExe reader;
        reader.setExeName(QFileInfo(platform_services().programFilePath()).fileName());
        reader.Execute();
        AppInfo.version = reader.FileVersion();
        // An empty text from the reader counts as a missing value, for the web address below too.
        AppInfo.product_name =
            reader.ProductName().isEmpty() ? default_product_name() : reader.ProductName();
        AppInfo.web_address = reader.Comments().isEmpty() ? maker_web_address() : reader.Comments();
    }
    // The registry step of the resolution reads the prefix, so it is set first.
    AppInfo.version_prefix = version_prefix_of(AppInfo.version);
    return get_user_files_folder(kMaker, kProductFolder, kMakerFolder);
}

QString get_user_files_folder(const QString& maker, const QString& productFolder,
                              const QString& makerFolder) {
    return get_user_files_folder(platform_services(), maker, productFolder, makerFolder);
}

QString get_user_files_folder(const AppPlatformServices& services, const QString& maker,
                              const QString& productFolder, const QString& makerFolder) {
    const QString sep = path_delim();
    const QString below = makerFolder + sep + productFolder + sep;
    // Both calls of program_folder() below depend on this guard, since that function has no
    // parameter for the services to ask.
    const ScopedPlatformServices inUse(services);

    QString candidate;
    QString documents;
    if (services.commonDocumentsFolder(documents)) {
        // Documents in /srv/docs with maker folder M and product folder P give /srv/docs/M/P/;
        // `below` already brings the final separator.
        candidate = documents + sep + below;
    } else {
        // A value that already ends with a separator gives a doubled one, which is harmless.
        const QString userFiles =
            services.machineSetting(maker, productFolder, AppInfo.version_prefix, kUserFilesValue);
        candidate = userFiles.isEmpty() ? program_folder() : userFiles + sep + below;
    }
    // The program folder is the last resort and is returned without a check that it exists.
    return services.folderExists(candidate) ? candidate : program_folder();
}

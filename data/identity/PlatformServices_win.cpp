// The real platform services on Windows.
#include "data/identity/FolderExists.h"
#include "data/identity/PlatformServices.h"

#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <shlobj.h>
#include <windows.h>

#include <vector>

// Qt's switch for reading a file's access rights from its NTFS permissions (off by default,
// when only the read-only attribute counts).
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;

namespace {

class WindowsPlatformServices final : public AppPlatformServices {
public:
    bool commonDocumentsFolder(QString& folder) const override {
        wchar_t path[MAX_PATH] = {};
        if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_DOCUMENTS, FALSE))
            return false;
        folder = QString::fromWCharArray(path);
        return true;
    }

    // A 64-bit program sees the registry's 64-bit view; a 32-bit installer of the sibling
    // program writes into the 32-bit view, so that is looked at when the first has no value.
    QString machineSetting(const QString& maker, const QString& product, const QString& subKey,
                           const QString& valueName) const override {
        const QString key = subKey.isEmpty() ? valueName : subKey + QLatin1Char('/') + valueName;
        const QString path =
            QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\%1\\%2").arg(maker, product);
        for (const QSettings::Format view :
             {QSettings::Registry64Format, QSettings::Registry32Format}) {
            const QSettings settings(path, view);
            const QVariant value = settings.value(key);
            if (value.isValid())
                return value.toString();
        }
        return {};
    }

    QString programFilePath() const override {
        std::vector<wchar_t> path(MAX_PATH);
        for (;;) {
            const DWORD length =
                GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0)
                return {};
            if (length < path.size())
                return QString::fromWCharArray(path.data(), static_cast<int>(length));
            path.resize(path.size() * 2);
        }
    }

    bool folderExists(const QString& path) const override {
        return folderExistsFollowingLinks(path);
    }

    // %APPDATA%\<maker>\<product>\: the user's roaming application data, which follows the
    // user from one PC to another.
    QString userSettingsFolder(const QString& maker, const QString& product) const override {
        wchar_t path[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
            return {};
        const QString appData = QString::fromWCharArray(path);
        if (appData.isEmpty())
            return {};
        return appData + QLatin1Char('\\') + maker + QLatin1Char('\\') + product +
               QLatin1Char('\\');
    }

    // A folder under Program Files has no read-only attribute, yet a user without
    // administrator rights may not create files there: its access list says so.
    bool mayCreateFileIn(const QString& folder) const override {
        ++qt_ntfs_permission_lookup;
        const QFileInfo info(folder);
        const bool writable = info.isDir() && info.isWritable();
        --qt_ntfs_permission_lookup;
        return writable;
    }
};

} // namespace

const AppPlatformServices& realPlatformServices() {
    static const WindowsPlatformServices services;
    return services;
}

// The real platform services on Windows.
#include "app/PlatformServices.h"
#include "app/PlatformServicesShared.h"

#include <shlobj.h>
#include <windows.h>

#include <vector>

namespace {

class WindowsPlatformServices final : public AppPlatformServices {
public:
    bool commonDocumentsFolder(QString& folder) const override {
        wchar_t path[MAX_PATH] = {};
        // FALSE asks Windows not to create the folder when it is absent. On failure the caller's
        // string is left untouched.
        if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_DOCUMENTS, FALSE))
            return false;
        folder = QString::fromWCharArray(path);
        return true;
    }

    QString machineSetting(const QString& maker, const QString& product, const QString& subKey,
                           const QString& valueName) const override {
        return read_machine_setting(maker, product, subKey, valueName);
    }

    QString programFilePath() const override {
        std::vector<wchar_t> path(MAX_PATH);
        for (;;) {
            const DWORD length =
                GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            // Zero means the call failed, and the caller gets an empty string.
            if (length == 0)
                return {};
            // A path that does not fit is cut off and the returned length equals the buffer size,
            // so only a smaller length proves the path whole. Starting from MAX_PATH, 260, the
            // buffer doubles to 520, then 1040, until it fits.
            if (length < path.size())
                return QString::fromWCharArray(path.data(), static_cast<int>(length));
            path.resize(path.size() * 2);
        }
    }

    bool folderExists(const QString& path) const override {
        return folder_exists_following_links(path);
    }
};

} // namespace

const AppPlatformServices& real_platform_services() {
    // One stateless instance serves every caller for the rest of the program.
    static const WindowsPlatformServices services;
    return services;
}

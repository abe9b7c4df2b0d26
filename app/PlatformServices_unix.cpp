// The real platform services outside Windows.
#include "app/PlatformServices.h"
#include "app/PlatformServicesShared.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

class UnixPlatformServices final : public AppPlatformServices {
public:
    // There is no all-users documents folder outside Windows.
    bool commonDocumentsFolder(QString& /*folder*/) const override { return false; }

    QString machineSetting(const QString& maker, const QString& product, const QString& subKey,
                           const QString& valueName) const override {
        // The lookup is shared between platforms; this class only forwards to it.
        return read_machine_setting(maker, product, subKey, valueName);
    }

    QString programFilePath() const override {
        // On Linux this link names the running executable and needs no application object. Where
        // it does not exist the target is empty and Qt's own answer is used.
        QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        if (!self.isEmpty())
            return self;
        // Qt can give the path only once an application object exists; before that the caller gets
        // an empty string.
        return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath()
                                                       : QString();
    }

    bool folderExists(const QString& path) const override {
        return folder_exists_following_links(path);
    }
};

} // namespace

const AppPlatformServices& real_platform_services() {
    // Built on the first call and kept until the program exits, so callers may hold on to the
    // reference.
    static const UnixPlatformServices services;
    return services;
}

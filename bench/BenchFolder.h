// The data folder of a benchmark that runs the real program: the all-users documents folder is
// a temporary one, so the program's settings file and log are the benchmark's own.
#pragma once

#include "data/identity/PlatformServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

class BenchFolder : public AppPlatformServices {
public:
    BenchFolder() {
        QDir().mkpath(root_.path() + QStringLiteral("/Tervane/Kalibrix"));
        scoped_ = std::make_unique<ScopedPlatformServices>(*this);
    }
    QString dataFolder() const { return root_.path() + QStringLiteral("/Tervane/Kalibrix/"); }
    bool commonDocumentsFolder(QString& folder) const override {
        folder = root_.path();
        return true;
    }
    QString machineSetting(const QString&, const QString&, const QString&,
                           const QString&) const override {
        return {};
    }
    QString programFilePath() const override { return QCoreApplication::applicationFilePath(); }
    bool folderExists(const QString& path) const override { return QFileInfo(path).isDir(); }

private:
    QTemporaryDir root_;
    std::unique_ptr<ScopedPlatformServices> scoped_;
};

// Platform services under a test's control, recording what is asked of them.
#pragma once

#include "data/identity/PlatformServices.h"

#include <QMap>
#include <QSet>
#include <QStringList>

// Answers the program's questions about its platform from plain fields that a test fills in. The
// queries are const, so the two lists that record them are mutable; entries are appended in call
// order and stay until the test clears them.
struct FakePlatformServices final : AppPlatformServices {
    bool hasDocuments = false;
    QString documents;
    // "maker|product|subKey|valueName" -> value
    QMap<QString, QString> settings;
    QString program = QStringLiteral("/opt/korvel/KorvelViewer");
    QSet<QString> folders;
    mutable QStringList settingReads;
    QString userFolder;                 // the user's settings folder, for any maker and product
    mutable QStringList userFolderAsks; // "maker|product"

    bool commonDocumentsFolder(QString& folder) const override {
        // Without the flag the caller's string is left as it was, so the result has to be checked
        // first.
        if (hasDocuments)
            folder = documents;
        return hasDocuments;
    }
    QString machineSetting(const QString& maker, const QString& product, const QString& subKey,
                           const QString& valueName) const override {
        // Joined in the order the keys of settings use: "m", "p", "s", "v" look up "m|p|s|v",
        // matched with case. A key not in the map reads as a null string.
        const QString key = QStringList{maker, product, subKey, valueName}.join(QLatin1Char('|'));
        settingReads << key;
        return settings.value(key);
    }
    QString programFilePath() const override { return program; }
    bool folderExists(const QString& path) const override { return folders.contains(path); }
    QString userSettingsFolder(const QString& maker, const QString& product) const override {
        userFolderAsks << maker + QLatin1Char('|') + product;
        return userFolder;
    }
};

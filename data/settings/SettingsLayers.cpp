/*
 * Reads try the user's file first and fall back to the shared one key by key, while a write picks
 * one file by whether the user's file exists at that moment. Nothing is cached, so a first write
 * that falls back to the user's file steers later ones there too.
 */
#include "data/settings/SettingsLayers.h"

#include "data/error/AppError.h"
#include "data/settings/Profile.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool userFileExists(const SettingsLayers& layers) {
    return !layers.userFile.isEmpty() && QFileInfo::exists(layers.userFile);
}

} // namespace

LayeredValue readLayered(const SettingsLayers& layers, const QString& section, const QString& key) {
    for (const QString& file : {layers.userFile, layers.sharedFile}) {
        QString value;
        if (!file.isEmpty() && readProfileValue(section, key, file, value))
            return {value, file};
    }
    return {};
}

QString writeLayered(const SettingsLayers& layers, const QString& section, const QString& key,
                     const QString& value) {
    // While the user's file exists, a key written to the shared file could be hidden by the same
    // key there.
    if (!userFileExists(layers)) {
        try {
            writeProfileString(section, key, value, layers.sharedFile);
            return layers.sharedFile;
        } catch (const AppError&) {
            // With no second file to try, the shared file's error reaches the caller unchanged.
            if (layers.userFile.isEmpty())
                throw;
        }
        // When the folder cannot be made, the write below says so.
        QDir().mkpath(QFileInfo(layers.userFile).absolutePath());
    }
    writeProfileString(section, key, value, layers.userFile);
    return layers.userFile;
}

QString layerWrittenTo(const SettingsLayers& layers, bool sharedWritable) {
    if (layers.userFile.isEmpty())
        return layers.sharedFile;
    return sharedWritable && !userFileExists(layers) ? layers.sharedFile : layers.userFile;
}

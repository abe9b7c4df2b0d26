// The settings as two Korvel.ini files in layers. The shared file lies in the data folder,
// where an administrator may place one for every user of the PC; everyone reads it, and it
// takes the settings whenever it can be written. The user's own file takes them when it
// cannot (a program folder under Program Files or /usr, a read-only share), and from then on
// it wins for that user: a key it holds is read from it, any other from the shared file.
#pragma once

#include <QString>

struct SettingsLayers {
    QString sharedFile; // Korvel.ini in the data folder
    QString userFile;   // Korvel.ini in the user's own settings folder; empty: there is none
};

// A value with the file it was read from; that file is empty when neither holds the key.
struct LayeredValue {
    QString value;
    QString file;
};

// The key's value in the user's file when that holds it, else in the shared file, else empty.
LayeredValue readLayered(const SettingsLayers& layers, const QString& section, const QString& key);

// Writes the key where this user reads it back: into the user's file once that exists,
// otherwise into the shared file, and when that cannot be written into the user's file,
// making its folder. Returns the file written. Throws the AppError "Unable to write to ..." of
// the last file tried when none can be written.
QString writeLayered(const SettingsLayers& layers, const QString& section, const QString& key,
                     const QString& value);

// The file the next write goes to, as writeLayered chooses it: `sharedWritable` tells whether
// the shared file can be written.
QString layerWrittenTo(const SettingsLayers& layers, bool sharedWritable);

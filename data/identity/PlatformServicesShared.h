// Pieces of the real platform services that every system shares.
#pragma once

#include <QString>

QString read_machine_setting(const QString& maker, const QString& product, const QString& subKey,
                             const QString& valueName);
bool folder_exists_following_links(const QString& path);

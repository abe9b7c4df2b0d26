// Whether a folder exists, a link followed to its target: what the real platform services of
// every system answer for AppPlatformServices::folderExists.
#pragma once

#include <QString>

bool folder_exists_following_links(const QString& path);

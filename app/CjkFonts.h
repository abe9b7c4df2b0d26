// Names in Chinese, Japanese or Korean must not show as boxes: when the system has a font for
// those scripts, the program's fonts fall back to it for the characters they lack.
#pragma once

#include <QStringList>

// The families among `available` that cover CJK scripts, best first: the known families in
// their order of preference, then any other of `cjkCapable`.
QStringList cjkFallbackFamilies(const QStringList& available, const QStringList& cjkCapable);

// Adds the system's CJK families as substitutes of the application's font family (and of the
// generic sans-serif family). Returns the families added.
QStringList installCjkFallbacks();

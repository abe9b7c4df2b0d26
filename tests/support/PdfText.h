// What a PDF that Qt wrote holds, read back for the checks: its pages and the texts drawn on
// them.
#pragma once

#include <QByteArray>
#include <QString>

// The page objects of a PDF ("/Type /Page", not "/Pages").
int pageObjects(const QByteArray& pdf);

// The texts the pages draw, one line per text drawn, each read through the ToUnicode map of
// its font. The fonts map the space's glyph to a tab (the first character that has it): a tab
// reads as a space.
QString textOf(const QByteArray& pdf);

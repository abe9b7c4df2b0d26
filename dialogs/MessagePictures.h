// The message dialog's three pictures, drawn in code so the program ships no image files.
#pragma once

#include <QPixmap>

// A yellow warning triangle with an exclamation mark.
QPixmap warningPicture(int side);
// A red stop sign (octagon) with a raised hand.
QPixmap stopPicture(int side);
// A blue circle with a question mark.
QPixmap questionPicture(int side);

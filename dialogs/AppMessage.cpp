#include "dialogs/AppMessage.h"

#include "dialogs/DarkStyle.h"
#include "dialogs/MessageDialog.h"

#include <memory>

int showMessageDialog(QString title, QString body, int type) {
    // Owned here, not by a window: freed when this returns or throws.
    const auto dialog = std::make_unique<MessageDialog>();
    dialog->setStyleBook(mainStyleBook());
    dialog->setTextColor(0xFFFFFFFF);
    dialog->setTitleCaption(QStringLiteral("Korvel"));
    return dialog->ask(std::move(title), std::move(body), type);
}

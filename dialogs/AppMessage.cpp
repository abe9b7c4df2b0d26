#include "dialogs/AppMessage.h"

#include "dialogs/DarkStyle.h"
#include "dialogs/MymessageFMX.h"

#include <memory>

int show_app_message(QString Title, QString Body, int MessageType) {
    // Owned here, not by a window: freed when this returns or throws.
    const auto dialog = std::make_unique<TMy>();
    dialog->setMyStylebook(main_style_book());
    dialog->setTextColor(0xFFFFFFFF);
    dialog->setTitleCaption(QStringLiteral("Korvel"));
    return dialog->Mess(std::move(Title), std::move(Body), MessageType);
}

// How an error that leaves an event handler reaches the user: the error dialog (an error
// picture, the message and OK), after which the program goes on. The start-up code has a
// second, last-resort box titled "Application Error". Both are replaceable so tests can see
// the messages without a modal box.
#pragma once

#include <QString>

#include <functional>

struct ErrorDialogs {
    // The error dialog shown for an error leaving an event handler.
    std::function<void(const QString& message)> showError;
    // The last-resort box of a start-up that cannot go on, titled "Application Error".
    std::function<void(const QString& message)> showApplicationError;
};

// The real boxes: QMessageBox::critical with OK.
ErrorDialogs standardErrorDialogs();
// Puts dialogs in place (process-wide) and returns the previous ones.
ErrorDialogs setErrorDialogs(ErrorDialogs dialogs);

void showErrorDialog(const QString& message);
void showApplicationError(const QString& message);

// The text to show for the exception being handled; call only inside a catch block.
QString currentExceptionMessage();

// Inside a catch block: shows the exception being handled in the error dialog.
void handleException();

// Runs an event handler so that no exception leaves it into Qt: an error is shown in the
// error dialog and the caller goes on.
template <class Handler> void guarded(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        handleException();
    }
}

/*
 * Turns the exception being handled into text and shows it through a replaceable pair of
 * functions. handleException calls currentExceptionMessage, then showErrorDialog, which looks up
 * the installed pair; the standard pair opens a modal critical box. The pair is one process-wide
 * object that all callers share.
 */
#include "dialogs/ErrorDialog.h"

#include "data/error/AppError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>
#include <utility>

namespace {

void criticalBox(const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Read out as the box opens; the button is named by its caption.
    box.setAccessibleName(title);
    box.setAccessibleDescription(message);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setAccessibleDescription(QStringLiteral("Closes the message"));
    box.exec();
}

ErrorDialogs& installed() {
    // Made at first use, so setErrorDialogs works at any time, even before an error was shown.
    static ErrorDialogs dialogs = standardErrorDialogs();
    return dialogs;
}

} // namespace

ErrorDialogs standardErrorDialogs() {
    ErrorDialogs dialogs;
    dialogs.showError = [](const QString& message) {
        criticalBox(QStringLiteral("Error"), message);
    };
    dialogs.showApplicationError = [](const QString& message) {
        criticalBox(QStringLiteral("Application Error"), message);
    };
    return dialogs;
}

ErrorDialogs setErrorDialogs(ErrorDialogs dialogs) {
    return std::exchange(installed(), std::move(dialogs));
}

void showErrorDialog(const QString& message) {
    // An empty function means silence: the message is dropped without an error.
    if (installed().showError)
        installed().showError(message);
}

void showApplicationError(const QString& message) {
    if (installed().showApplicationError)
        installed().showApplicationError(message);
}

QString currentExceptionMessage() {
    try {
        // Rethrows the current exception so the catch clauses below can sort it by type; with none
        // being handled, a bare throw ends the program through std::terminate.
        throw;
    } catch (const AppError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

void handleException() {
    const QString message = currentExceptionMessage();
    try {
        showErrorDialog(message);
    } catch (...) {
        // Showing the error failed as well; there is nobody left to tell.
    }
}

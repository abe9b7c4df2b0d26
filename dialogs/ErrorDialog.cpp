#include "dialogs/ErrorDialog.h"

#include "data/error/AppError.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>
#include <utility>

namespace {

void critical_box(const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

ErrorDialogs& installed() {
    static ErrorDialogs dialogs = standard_error_dialogs();
    return dialogs;
}

} // namespace

ErrorDialogs standard_error_dialogs() {
    ErrorDialogs dialogs;
    dialogs.showError = [](const QString& message) {
        critical_box(QStringLiteral("Error"), message);
    };
    dialogs.showApplicationError = [](const QString& message) {
        critical_box(QStringLiteral("Application Error"), message);
    };
    return dialogs;
}

ErrorDialogs set_error_dialogs(ErrorDialogs dialogs) {
    return std::exchange(installed(), std::move(dialogs));
}

void show_error_dialog(const QString& message) {
    if (installed().showError)
        installed().showError(message);
}

void show_application_error(const QString& message) {
    if (installed().showApplicationError)
        installed().showApplicationError(message);
}

QString current_exception_message() {
    try {
        throw;
    } catch (const AppError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

void handle_exception() {
    const QString message = current_exception_message();
    try {
        show_error_dialog(message);
    } catch (...) {
        // Showing the error failed as well; there is nobody left to tell.
    }
}

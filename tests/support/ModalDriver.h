// Drives a modal dialog from inside its own event loop, so a test can call exec() (or a
// function that calls it) and still press the dialog's real buttons.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

class ModalDriver {
public:
    // Runs `interact` on the first modal dialog of type D once it is shown. If the dialog is
    // still open after `interact`, it is ended with kLeftOpen so the test never blocks.
    template <typename D> void onShown(std::function<void(D*)> interact) {
        seen_ = false;
        leftOpen_ = false;
        attempts_ = 0;
        poll<D>(std::move(interact));
    }

    // Whether the dialog was found shown; false means the test never reached it.
    bool seen() const { return seen_; }
    // Whether `interact` left the dialog open (and the driver had to end it).
    bool leftOpen() const { return leftOpen_; }

    static constexpr int kLeftOpen = -99;

private:
    template <typename D> void poll(std::function<void(D*)> interact) {
        QTimer::singleShot(0, [this, interact] {
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                if (++attempts_ < kMaxAttempts)
                    poll<D>(interact);
                else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    other->done(kLeftOpen); // some other dialog: end it rather than hang
                return;
            }
            seen_ = true;
            QPointer<D> guard(dialog);
            interact(dialog);
            if (guard && guard->isVisible()) {
                leftOpen_ = true;
                guard->done(kLeftOpen);
            }
        });
    }

    static constexpr int kMaxAttempts = 10000;
    bool seen_ = false;
    bool leftOpen_ = false;
    int attempts_ = 0;
};

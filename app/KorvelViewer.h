// The application object: puts the data module's message box and busy cursor in place, owns
// the data module and the windows that the entry records, creates them when the event loop
// starts, shows the main window maximized, and destroys them, the last created first, once
// the loop has ended. No exception ever crosses Qt's event loop: one that leaves an event
// handler is shown in the error dialog and the program goes on.
#pragma once

#include "app/StartupRegistry.h"

#include <QApplication>

class KorvelViewer : public QApplication {
    Q_OBJECT
public:
    KorvelViewer(int& argc, char** argv);
    ~KorvelViewer() override;

    // Records a class with its process-wide reference and its creation handler.
    template <class T, class Handler = T>
    void add(T*& reference, void (Handler::*creationHandler)() = nullptr) {
        registry_.add(reference, creationHandler);
    }

    // Creates the recorded instances as the first thing the event loop does, shows the main
    // window maximized and runs the loop until the main window has closed; then destroys the
    // instances. Returns 0, or 1 when a window's creation failed (the loop then ends at once).
    int run();

    StartupRegistry& registry() { return registry_; }

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // Emitted once the main window has been shown after all instances were created.
    void started();

private:
    void startUp();

    StartupRegistry registry_;
};

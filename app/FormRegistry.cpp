/*
 * Creates recorded entries front to back and destroys them back to front, so an entry can rely on
 * those before it for its whole life. Only a window's failure stops creation. The destructor and
 * clear both go through destroyAll, which skips entries without an instance and so can run
 * repeatedly.
 */
#include "app/FormRegistry.h"

#include "dialogs/ErrorDialog.h"

FormRegistry::~FormRegistry() {
    destroyAll();
}

bool FormRegistry::createAll() {
    for (Entry& entry : entries_) {
        // A second call creates only what is still absent.
        if (entry.instance)
            continue;
        try {
            entry.instance = entry.construct();
            // The instance is stored before its handler runs, so one whose handler throws stays
            // owned and is still destroyed later.
            entry.runCreationHandler();
        } catch (...) {
            if (!entry.isWindow) {
                // The data module's handler stops where it failed; start-up goes on.
                handle_exception();
                continue;
            }
            const QString message = current_exception_message();
            show_application_error(message);
            return false;
        }
    }
    return true;
}

QWidget* FormRegistry::mainForm() const {
    for (const Entry& entry : entries_) {
        if (entry.isWindow && entry.instance)
            return static_cast<QWidget*>(entry.instance.get());
    }
    return nullptr;
}

void FormRegistry::destroyAll() {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (!it->instance)
            continue;
        it->instance.reset();
        it->clearReference();
    }
}

void FormRegistry::clear() {
    destroyAll();
    entries_.clear();
}

int FormRegistry::createdCount() const {
    int count = 0;
    for (const Entry& entry : entries_)
        count += entry.instance ? 1 : 0;
    return count;
}

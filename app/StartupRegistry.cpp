/*
 * Walks the recorded entries forwards to create them and backwards to destroy them, calling the
 * functions that addBuilt stored in each. An entry's instance pointer is the sole mark of whether
 * it is created, and the other methods test it. Later builders may therefore read the references
 * of earlier entries.
 */
#include "app/StartupRegistry.h"

#include "dialogs/ErrorDialog.h"

StartupRegistry::~StartupRegistry() {
    destroyAll();
}

bool StartupRegistry::createAll() {
    for (Entry& entry : entries_) {
        if (entry.instance)
            continue;
        try {
            entry.instance = entry.construct();
            entry.runCreationHandler();
        } catch (...) {
            if (!entry.isWindow) {
                // The data module's handler stops where it failed; start-up goes on.
                handleException();
                continue;
            }
            const QString message = currentExceptionMessage();
            showApplicationError(message);
            // Instances created before the failure stay alive until destroyAll runs.
            return false;
        }
    }
    return true;
}

QWidget* StartupRegistry::mainWindow() const {
    for (const Entry& entry : entries_) {
        if (entry.isWindow && entry.instance)
            return static_cast<QWidget*>(entry.instance.get());
    }
    return nullptr;
}

void StartupRegistry::destroyAll() {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (!it->instance)
            continue;
        it->instance.reset();
        // The reference is cleared after the reset, so it is not yet null while the instance's
        // destructor runs.
        it->clearReference();
    }
}

void StartupRegistry::clear() {
    destroyAll();
    entries_.clear();
}

int StartupRegistry::createdCount() const {
    int count = 0;
    for (const Entry& entry : entries_)
        count += entry.instance ? 1 : 0;
    return count;
}

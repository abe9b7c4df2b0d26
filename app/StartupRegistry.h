// The list of what the application creates at start-up: the data module and the windows, each
// with its process-wide reference and its creation handler, in the order they were recorded.
// The registry owns the instances from their creation until it destroys them, the last
// created first.
#pragma once

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class StartupRegistry {
public:
    StartupRegistry() = default;
    ~StartupRegistry();
    StartupRegistry(const StartupRegistry&) = delete;
    StartupRegistry& operator=(const StartupRegistry&) = delete;

    // Records a class with its reference and creation handler (may be null); creates nothing.
    template <class T, class Handler = T>
    void add(T*& reference, void (Handler::*creationHandler)() = nullptr) {
        addAs<T>(reference, creationHandler);
    }

    // The same, building a `Concrete` (a class derived from T) in T's place.
    template <class Concrete, class T, class Handler = T>
    void addAs(T*& reference, void (Handler::*creationHandler)() = nullptr) {
        static_assert(std::is_base_of_v<T, Concrete>, "Concrete stands in for T");
        addBuilt<T, Handler>(reference, creationHandler,
                             [] { return std::make_unique<Concrete>(); });
    }

    // The same, the instance made by `build` when its turn comes, so that it can be given
    // what the instances created before it hold.
    template <class T, class Handler, class Build>
    void addBuilt(T*& reference, void (Handler::*creationHandler)(), Build build) {
        static_assert(std::is_base_of_v<QObject, T>, "instances are QObjects");
        static_assert(std::is_base_of_v<Handler, T>, "the handler is one of T's");
        Entry entry;
        entry.isWindow = std::is_base_of_v<QWidget, T>;
        entry.construct = [&reference, build = std::move(build)]() -> std::unique_ptr<QObject> {
            std::unique_ptr<T> instance = build(); // a T, or a class derived from T
            reference = instance.get();
            return instance;
        };
        entry.runCreationHandler = [&reference, creationHandler] {
            if (creationHandler && reference)
                (reference->*creationHandler)();
        };
        entry.clearReference = [&reference] {
            reference = nullptr;
        };
        entries_.push_back(std::move(entry));
    }

    // Creates the recorded instances in order: each is built, its reference set, then its
    // creation handler runs. An error in the data module's creation is shown in the error
    // dialog and start-up goes on; an error in a window's creation is shown in the
    // "Application Error" box and stops start-up: returns false, later entries not created.
    bool createAll();

    // The main window: the first created instance that is a window; null when none.
    QWidget* mainWindow() const;

    // Destroys the created instances, the last created first, and clears their references.
    void destroyAll();

    // Destroys what was created and forgets every record.
    void clear();

    int recordedCount() const { return int(entries_.size()); }
    int createdCount() const;

private:
    struct Entry {
        bool isWindow = false;
        std::function<std::unique_ptr<QObject>()> construct;
        std::function<void()> runCreationHandler;
        std::function<void()> clearReference;
        std::unique_ptr<QObject> instance;
    };
    std::vector<Entry> entries_;
};

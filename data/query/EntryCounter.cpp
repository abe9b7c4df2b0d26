/*
 * Counting runs as queued calls to a worker object on a second thread, and answers return as
 * queued calls to the counter's own thread. Each request carries its number and a stop flag: the
 * flag ends outdated counting early, the number holds back answers already queued when a newer
 * request came.
 */
#include "data/query/EntryCounter.h"

#include "data/jet/JetTypes.h"

namespace logdb {

EntryCounter::EntryCounter(QObject* parent)
    : QObject(parent), worker_(std::make_unique<QObject>()),
      stopNewest_(std::make_shared<std::atomic<bool>>(false)) {
    thread_.setObjectName(QStringLiteral("EntryCounter"));
    worker_->moveToThread(&thread_);
    thread_.start();
}

EntryCounter::~EntryCounter() {
    stopNewest_->store(true);
    thread_.quit();
    thread_.wait();
}

void EntryCounter::waitForThread() {
    // Queued behind the earlier requests, so it returns after them; called on the counting thread
    // itself, it would deadlock.
    QMetaObject::invokeMethod(
        worker_.get(), [] {}, Qt::BlockingQueuedConnection);
}

void EntryCounter::drop() {
    ++newest_;
    stopNewest_->store(true);
    // A new flag, because older work still holds the raised one and must go on seeing it raised.
    stopNewest_ = std::make_shared<std::atomic<bool>>(false);
}

quint64 EntryCounter::request(ResultRows rows, double nowDays) {
    drop();
    const quint64 id = newest_;
    auto stop = stopNewest_;
    // The counter outlives the work: its destructor waits for the thread, and an answer still
    // queued for it then goes with it.
    QMetaObject::invokeMethod(
        worker_.get(),
        [this, rows = std::move(rows), nowDays, id, stop] {
            if (stop->load())
                return;
            std::shared_ptr<const EntryCounts> counts;
            try {
                counts =
                    std::make_shared<const EntryCounts>(countEntries(rows, nowDays, stop.get()));
            } catch (const jet::Stopped&) {
                return;
            }
            QMetaObject::invokeMethod(
                this,
                [this, id, counts] {
                    // Runs on the counter's thread, as drop() does, so newest_ needs no lock.
                    if (id == newest_)
                        emit counted(id, counts);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return id;
}

} // namespace logdb

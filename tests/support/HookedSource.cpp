/*
 * Wraps the real source access so that a test's action runs at a chosen row of a table walk. The
 * replaced open returns a database that forwards to the real one, but puts a counting visitor
 * between reader and caller for whole-table walks. Settings and counts live in one ReadHook shared
 * by all opens, while the position in a walk belongs to its visitor. A Gate used in the action
 * stops the reading thread there until the test releases it.
 */
#include "tests/support/HookedSource.h"

#include <chrono>
#include <utility>

namespace hooked {
namespace {

// Counts the rows of a walk, those of pages taken over from an earlier read too.
class HookedVisitor : public jet::PageVisitor {
public:
    HookedVisitor(jet::RowVisitor& inner, ReadHook& hook, const jet::TableTrace* earlier = nullptr)
        : inner_(inner), hook_(hook), earlier_(earlier) {}
    bool row(const jet::Value* values, std::size_t count) override {
        // Counted before it is passed on, so the action runs before the inner visitor sees the row
        // that reaches the mark.
        passed(1);
        return inner_.row(values, count);
    }
    bool keepPage(std::size_t index) override {
        // A kept page passes all its rows at once, as counted in the earlier trace. This needs a
        // traced walk: readRows() supplies no earlier trace, and the cast below relies on the
        // inner visitor having come in as a PageVisitor.
        passed(static_cast<int>(earlier_->pages[index].rows));
        return static_cast<jet::PageVisitor&>(inner_).keepPage(index);
    }

private:
    void passed(int rows) {
        // True just for the step that crosses the mark, since a page can jump over it. With
        // afterRows 10 and 8 rows passed, a page of 5 goes from 8 to 13 and fires; the next row
        // starts at 13 and does not. A mark of 0 is never crossed.
        const bool reached = rows_ < hook_.afterRows && rows_ + rows >= hook_.afterRows;
        rows_ += rows;
        // The rows that set off the action are not counted here, because ran_ is still false for
        // them.
        if (ran_)
            hook_.rowsAfter += rows;
        if (reached && (hook_.times < 0 || hook_.fired < hook_.times) && hook_.action) {
            // The counters are set before the action, which may block, so that the test's thread
            // already sees them while this one is held.
            ++hook_.fired;
            ran_ = true;
            hook_.rowsAfter = 0;
            hook_.action();
        }
    }

    jet::RowVisitor& inner_;
    ReadHook& hook_;
    const jet::TableTrace* earlier_;
    int rows_ = 0;
    bool ran_ = false;
};

class HookedDatabase : public jet::Database {
public:
    HookedDatabase(std::unique_ptr<jet::Database> inner, std::shared_ptr<ReadHook> hook)
        : inner_(std::move(inner)), hook_(std::move(hook)) {}
    jet::Format format() const override { return inner_->format(); }
    const std::string& path() const override { return inner_->path(); }
    jet::FileIdentity identity() const override { return inner_->identity(); }
    bool unchangedSinceRead() override { return inner_->unchangedSinceRead(); }
    bool stillAtItsPath() override { return inner_->stillAtItsPath(); }
    std::vector<std::uint64_t> checkedPages() const override { return inner_->checkedPages(); }
    std::vector<std::uint32_t> changedPages() const override { return inner_->changedPages(); }
    void assumePages(std::vector<std::uint64_t> digests) override {
        inner_->assumePages(std::move(digests));
    }
    std::vector<std::string> tableNames() override { return inner_->tableNames(); }
    jet::TableInfo table(const std::string& name) override { return inner_->table(name); }
    void readRows(const std::string& name, jet::RowVisitor& visitor) override {
        HookedVisitor hooked(visitor, *hook_);
        inner_->readRows(name, hooked);
    }
    // Not hooked: the hook counts the walks of whole tables.
    bool readNewestRows(const std::string& name, jet::RowVisitor& visitor,
                        std::uint64_t enough) override {
        return inner_->readNewestRows(name, visitor, enough);
    }
    void readRowsTraced(const std::string& name, const jet::TableTrace* earlier,
                        jet::TableTrace& trace, jet::PageVisitor& visitor) override {
        HookedVisitor hooked(visitor, *hook_, earlier);
        inner_->readRowsTraced(name, earlier, trace, hooked);
    }

private:
    std::unique_ptr<jet::Database> inner_;
    std::shared_ptr<ReadHook> hook_;
};

} // namespace

logdb::SourceAccess hookedSourceAccess(std::shared_ptr<ReadHook> hook) {
    logdb::SourceAccess access = logdb::realSourceAccess();
    // Kept before the member is overwritten, because the new open calls the real one.
    auto open = access.open;
    access.open = [open, hook](const std::string& path,
                               const jet::FileWait& wait) -> std::unique_ptr<jet::Database> {
        // Noted before the real open, so the wait is known even when that throws.
        hook->wait = wait;
        if (hook->onOpen)
            hook->onOpen(wait);
        return std::make_unique<HookedDatabase>(open(path, wait), hook);
    };
    return access;
}

void Gate::hold() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Neither flag is ever set back, so a gate works once: after release(), a later hold() returns
    // at once.
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
}

void Gate::holdLikeTheFile(const std::shared_ptr<Gate>& gate, const jet::FileWait& wait) {
    // The call takes its own share of the gate, which keeps it alive if the wait is given up while
    // hold() is still blocked.
    jet::callFileSystem<bool>(wait, [gate] {
        gate->hold();
        return true;
    });
}

bool Gate::waitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
}

void Gate::release() {
    const std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

} // namespace hooked

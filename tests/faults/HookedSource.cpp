/*
 * Lets a test run code in the middle of a table read. hookedSourceAccess swaps only the open
 * function of the real source access; the database it returns passes calls on unchanged, except
 * that readRows puts a counting visitor in front of the caller's. The hook is shared with the
 * test, so a change to it takes effect even during a read.
 */
#include "HookedSource.h"

#include <utility>

namespace faults {
namespace {

class HookedVisitor : public jet::RowVisitor {
public:
    HookedVisitor(jet::RowVisitor& inner, ReadHook& hook) : inner_(inner), hook_(hook) {}
    bool row(const jet::Value* values, std::size_t count) override {
        // rows_ starts at 0 for each readRows, while fired adds up over all reads; a negative
        // times sets no limit. With afterRows 5 the action runs before the fifth row is passed on.
        if (++rows_ == hook_.afterRows && (hook_.times < 0 || hook_.fired < hook_.times) &&
            hook_.action) {
            ++hook_.fired;
            hook_.action();
        }
        return inner_.row(values, count);
    }

private:
    jet::RowVisitor& inner_;
    ReadHook& hook_;
    int rows_ = 0;
};

class HookedDatabase : public jet::Database {
public:
    HookedDatabase(std::unique_ptr<jet::Database> inner, std::shared_ptr<ReadHook> hook)
        : inner_(std::move(inner)), hook_(std::move(hook)) {}
    jet::Format format() const override { return inner_->format(); }
    const std::string& path() const override { return inner_->path(); }
    std::vector<std::string> tableNames() override { return inner_->tableNames(); }
    jet::TableInfo table(const std::string& name) override { return inner_->table(name); }
    void readRows(const std::string& name, jet::RowVisitor& visitor) override {
        HookedVisitor hooked(visitor, *hook_);
        inner_->readRows(name, hooked);
    }

private:
    std::unique_ptr<jet::Database> inner_;
    std::shared_ptr<ReadHook> hook_;
};

} // namespace

logdb::SourceAccess hookedSourceAccess(std::shared_ptr<ReadHook> hook) {
    logdb::SourceAccess access = logdb::realSourceAccess();
    auto open = access.open;
    access.open = [open, hook](const std::string& path) -> std::unique_ptr<jet::Database> {
        return std::make_unique<HookedDatabase>(open(path), hook);
    };
    return access;
}

} // namespace faults

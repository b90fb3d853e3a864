#include "store/batch_scope.h"

namespace store {

BatchScope::BatchScope(platform::Connection& connection, size_t batch_rows, Keep keep)
    : connection_(connection),
      run_(std::make_unique<platform::Transaction>(connection)),
      batch_rows_(batch_rows == 0 ? 1 : batch_rows),
      keep_(keep) {
    if (!run_->active()) error_ = platform::db_last_error(connection_);
}

BatchScope::~BatchScope() = default;  // the run's transaction rolls back unless committed

bool BatchScope::active() const { return run_ && run_->active(); }

bool BatchScope::add(RowWork work, Applied on_applied) {
    rows_.push_back({std::move(work), std::move(on_applied)});
    return rows_.size() < batch_rows_ || flush();
}

bool BatchScope::add_statements(QStringList statements, Applied on_applied) {
    return add(
        [statements = std::move(statements)](platform::Connection& connection) {
            for (const QString& statement : statements)
                if (!platform::db_execute(connection, statement)) return false;
            return true;
        },
        std::move(on_applied));
}

void BatchScope::applied(const Row& row) {
    if (row.on_applied) row.on_applied();
    ++rows_applied_;
}

bool BatchScope::run_one(const Row& row) {
    platform::Transaction one(connection_);
    if (one.active() && row.work(connection_) && one.commit()) return true;
    error_ = platform::db_last_error(connection_);
    return false;
}

bool BatchScope::run_bare(const Row& row) {
    if (row.work(connection_)) return true;
    error_ = platform::db_last_error(connection_);
    return false;
}

bool BatchScope::apply_pending() { return flush(); }

bool BatchScope::flush() {
    if (rows_.empty()) return true;
    if (!active()) {
        rows_.clear();
        return false;
    }
    if (keep_ == Keep::WholeRunOnly) {
        // No savepoint: what a failing row began is undone with the whole run.
        if (row_failed_) {
            rows_.clear();
            return false;
        }
        return apply_each(&BatchScope::run_bare);
    }
    bool ok = true;
    {
        platform::Transaction batch(connection_);
        ok = batch.active();
        if (ok)
            for (const Row& row : rows_)
                if (!(ok = row.work(connection_))) break;
        ok = ok && batch.commit();
    }
    if (ok) {
        for (const Row& row : rows_) applied(row);
        rows_.clear();
        return true;
    }
    // Replay row by row to find the failing one; the rows before it go in.
    return apply_each(&BatchScope::run_one);
}

bool BatchScope::apply_each(bool (BatchScope::*run)(const Row&)) {
    for (const Row& row : rows_) {
        if (!(this->*run)(row)) {
            rows_.clear();
            row_failed_ = true;
            return false;
        }
        applied(row);
    }
    rows_.clear();
    return true;
}

bool BatchScope::finish(bool failed) {
    if (finished_) return false;
    finished_ = true;
    // A row that failed in an earlier batch fails the run as well as one failing now.
    if (!flush() || row_failed_) failed = true;
    if (!active()) return false;
    if (failed && keep_ == Keep::WholeRunOnly) {
        // Nothing of such a run is kept, a failing row's first writes included.
        run_->rollback();
        rows_applied_ = 0;
        return false;
    }
    if (!run_->commit()) {
        if (!failed) error_ = platform::db_last_error(connection_);
        rows_applied_ = 0;
        return false;
    }
    return !failed;
}

void BatchScope::abandon() {
    if (finished_) return;
    finished_ = true;
    rows_.clear();
    if (active()) run_->rollback();
    rows_applied_ = 0;
}

}  // namespace store

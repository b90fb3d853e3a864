// The exit backup after a year of history (bench_history.h), in the register of 1,000 and of
// 200,000 households, against a plain copy of the same file to another one with its fsync. The
// backup is a snapshot that other programs may go on writing meanwhile, checked page by page
// before it takes its name. Prints each ratio, target 10. Then 数据库备份 and 数据恢复, each
// checking the whole file (indexes against their tables) as SQLite's integrity_check does: what
// they take beyond a bare integrity_check of the file each made, against the copy (target 3), and the
// longest stretch of each without a word of progress for its window (target 1 s). Every one of
// them, the bare check included, opens the file under the key the program worked out for it
// (open_register): deriving a key from the password is no part of the work measured.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "bench_history.h"
#include "platform/files.h"
#include "shell/system_parameters.h"
#include "store/backup.h"
#include "store/main_database.h"

namespace {

using namespace bench::history;

Registers* g_registers = nullptr;
constexpr int kCopies = 3;

int size_of(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// The register open, its key worked out. The program works the key out while it runs (at its
// start, with the automatic backup on), and any session outlasts that: every job here opens the
// register's file, its copies and its backups (the same salt) under that key, and so does the bare
// check they are held to.
bool open_register(benchmark::State& state) {
    if (!g_registers->use(size_of(state), 'a', true)) {
        state.SkipWithError("cannot open the register");
        return false;
    }
    sqlite3* db = platform::db_handle(store::main_connection());
    platform::prepare_database_key(db);
    if (platform::prepared_database_key(db).isEmpty()) {
        state.SkipWithError("cannot work out the register's key");
        return false;
    }
    return true;
}

// The database closed, as at the exit (and reopened fresh by the next `use`).
bool closed_register(benchmark::State& state) {
    if (!open_register(state)) return false;
    store::close_main_database();
    return true;
}

// Every round starts with the disk settled: what the round before wrote (and the old file a
// restore frees in the background) gone out, as it has between two backups a clerk makes.
void settle() { ::sync(); }

// The automatic backup at the exit, as backup_database makes it (the same name each time: the
// clock stands still), each from the file as the program's close leaves it after a session.
void BM_ExitBackup(benchmark::State& state) {
    // The exit backup is made only with the automatic backup on; the program opened the
    // database at its start under that setting (written into this register's own program
    // folder, which closed_register makes the program's: the start works out the key for the
    // exit backup only when it finds the setting there).
    if (!closed_register(state)) return;
    platform::ini_write_text(QStringLiteral("备份方式"), QStringLiteral("自动备份"),
                             QStringLiteral("真"));
    if (!store::reopen_main_database()) return;
    store::prepare_exit_backup();
    store::close_main_database();
    settle();
    for (auto _ : state) {
        const store::AutomaticBackupOutcome made = store::backup_database();
        if (!made.made) {
            state.SkipWithError("the backup failed");
            break;
        }
        state.PauseTiming();
        QFile::remove(platform::ini_read_text(QStringLiteral("备份方式"), QStringLiteral("备份文件")));
        store::reopen_main_database();
        store::close_main_database();
        settle();
        state.ResumeTiming();
    }
}

// The raw cost: the file's bytes read and written to another file, and that file synced.
void BM_PlainCopy(benchmark::State& state) {
    if (!closed_register(state)) return;
    const QByteArray from = QFile::encodeName(store::main_database_path());
    const QByteArray to = QFile::encodeName(platform::app_path(platform::kBackupFolder) +
                                            QStringLiteral("/plain.mdb"));
    std::vector<char> buffer(1 << 20);
    settle();
    for (auto _ : state) {
        const int in = ::open(from.constData(), O_RDONLY);
        const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = in >= 0 && out >= 0;
        for (ssize_t got; ok && (got = ::read(in, buffer.data(), buffer.size())) > 0;)
            ok = ::write(out, buffer.data(), static_cast<size_t>(got)) == got;
        ok = ok && ::fsync(out) == 0;
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        if (!ok) {
            state.SkipWithError("the copy failed");
            break;
        }
        state.PauseTiming();
        ::unlink(to.constData());
        settle();
        state.ResumeTiming();
    }
}

// The longest stretch, in milliseconds, through one piece of work without a word of progress
// (from its start to the first, between two, from the last to its end): where the progress
// window would stand unpainted.
class ProgressGaps {
public:
    void start() {
        timer_.start();
        last_ = 0;
    }
    platform::DatabaseProgress callback() {
        return [this](int, int) { told(); };
    }
    void told() {
        const qint64 now = timer_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    qint64 longest() const { return longest_; }
    double elapsed_ms() const { return static_cast<double>(timer_.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer timer_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// What both must do at the least beside the copy: SQLite's integrity check of `path` on a
// connection of its own, bare, opened under the key worked out (as every job here opens it) and
// with the cache the program's connections have. Its time in milliseconds, or -1 when the file
// did not check whole.
double bare_check_ms(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        platform::key_database(db);
        sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* stmt = nullptr;
    const bool whole = db &&
                       sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) ==
                           SQLITE_OK &&
                       sqlite3_step(stmt) == SQLITE_ROW &&
                       qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                               "ok") == 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return whole ? static_cast<double>(timer.nsecsElapsed()) / 1e6 : -1.0;
}

// A job's rounds, each beside a bare check of the file it made, made right after it (untimed):
// the check is most of a job on a big file and its time moves by seconds with the machine's
// load, so each round is held to a check made in the same minute rather than to checks made
// minutes apart.
struct CheckedRounds {
    std::vector<double> beyond;  // the round's time less its check's, in ms
    std::vector<double> checks;
    qint64 longest_gap = -1;  // ProgressGaps over every round
    // Untimed: call paused.
    bool round_done(double round_ms, const QString& made) {
        const double check = bare_check_ms(made);
        if (check < 0) return false;
        beyond.push_back(round_ms - check);
        checks.push_back(check);
        return true;
    }
    static double median(std::vector<double> v) {
        if (v.empty()) return -1.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

std::map<int, CheckedRounds> g_backup_rounds, g_restore_rounds;  // by register size

// 数据库备份 as its menu entry makes it: the snapshot of the open database written to the file
// chosen, checked whole (indexes against their tables) and renamed into place.
void BM_ManualBackup(benchmark::State& state) {
    if (!open_register(state)) return;
    const QString target =
        platform::app_path(platform::kBackupFolder) + QStringLiteral("/manual.mdb");
    ProgressGaps gaps;
    CheckedRounds& rounds = g_backup_rounds[size_of(state)];
    settle();
    for (auto _ : state) {
        gaps.start();
        const store::ManualBackupResult made =
            store::backup_main_database_to(target, gaps.callback());
        gaps.told();
        const double round_ms = gaps.elapsed_ms();
        if (!made.ok()) {
            state.SkipWithError("the backup failed");
            break;
        }
        state.PauseTiming();
        if (!rounds.round_done(round_ms, target)) state.SkipWithError("the backup does not check");
        QFile::remove(target);
        settle();
        state.ResumeTiming();
    }
    rounds.longest_gap = gaps.longest();
}

// 数据恢复 as its menu entry runs it: the chosen backup copied beside the live file, checked
// whole, put in its place and opened, the system parameters read and the schema upgraded. The
// backup is a copy of the register's file, so every round puts the same file in place.
void BM_Restore(benchmark::State& state) {
    if (!open_register(state)) return;
    const QString source =
        platform::app_path(platform::kBackupFolder) + QStringLiteral("/chosen.mdb");
    QFile::remove(source);
    if (!QFile::copy(cached_database(size_of(state)), source)) {
        state.SkipWithError("cannot lay out the backup");
        return;
    }
    ProgressGaps gaps;
    CheckedRounds& rounds = g_restore_rounds[size_of(state)];
    settle();
    for (auto _ : state) {
        gaps.start();
        const store::ReplaceOutcome outcome = store::replace_main_database(source, gaps.callback());
        if (outcome != store::ReplaceOutcome::Replaced) {
            state.SkipWithError("the restore failed");
            break;
        }
        shell::load_system_parameters();
        store::upgrade_database_schema(gaps.callback());
        gaps.told();
        const double round_ms = gaps.elapsed_ms();
        state.PauseTiming();
        if (!rounds.round_done(round_ms, store::main_database_path()))
            state.SkipWithError("the restored database does not check");
        settle();
        state.ResumeTiming();
    }
    QFile::remove(source);
    rounds.longest_gap = gaps.longest();
}

#define BACKUP_BENCHMARK(name)         \
    BENCHMARK(name)                    \
        ->Arg(kSmall)                  \
        ->Arg(large_size())            \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(kCopies)          \
        ->UseRealTime()

BACKUP_BENCHMARK(BM_PlainCopy);
BACKUP_BENCHMARK(BM_ExitBackup);
BACKUP_BENCHMARK(BM_ManualBackup);
BACKUP_BENCHMARK(BM_Restore);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Registers registers;
    g_registers = &registers;
    if (!start_history_bench(&argc, argv, registers)) return 1;

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string suffix = "/iterations:" + std::to_string(kCopies) + "/real_time";
    for (const int size : {kSmall, large_size()}) {
        const std::string at = "/" + std::to_string(size) + suffix;
        const std::string what = "exit backup vs plain copy+fsync at " + std::to_string(size);
        reporter.print_ratio(what.c_str(), "BM_ExitBackup" + at, "backup", "BM_PlainCopy" + at,
                             "copy", "10");
        // The full check is SQLite's own work and the bulk of both on a big file: what is held to
        // the copy is the rest, the median over the rounds.
        const auto copy = reporter.times.find("BM_PlainCopy" + at);
        const struct {
            const char* what;
            const char* name;
            const std::map<int, CheckedRounds>& rounds;
        } jobs[] = {{"数据库备份", "BM_ManualBackup", g_backup_rounds},
                    {"数据恢复", "BM_Restore", g_restore_rounds}};
        for (const auto& job : jobs) {
            const auto t = reporter.times.find(job.name + at);
            const auto rounds = job.rounds.find(size);
            if (t == reporter.times.end() || copy == reporter.times.end() || copy->second <= 0 ||
                rounds == job.rounds.end() || rounds->second.beyond.empty())
                continue;
            const double beyond = CheckedRounds::median(rounds->second.beyond);
            bench::print_target_line(
                bench::format("ratio %s beyond the check vs plain copy+fsync at %d", job.what,
                              size),
                beyond / copy->second, "%.2f",
                bench::format("%s %.1f ms, beyond its check %.1f ms (median of %zu rounds, each "
                              "beside a check %.1f ms), copy %.1f ms",
                              job.what, t->second, beyond, rounds->second.beyond.size(),
                              CheckedRounds::median(rounds->second.checks), copy->second),
                "3");
            bench::print_target_line(
                bench::format("longest stretch without progress, %s at %d", job.what, size),
                static_cast<double>(rounds->second.longest_gap), "%.0f ms", "", "1000");
        }
    }
    platform::clear_clock_for_tests();
    shell::free_program_variables();
    benchmark::Shutdown();
    return 0;
}

// Runs one money action on a program folder, as the program would, and may be killed inside it:
//   durability_child <program folder> <action> <kill>
// <kill> 0 runs to the end and prints how many database progress ticks and commits the action
// took (after "waiting", when it first waited for another program's restore to end); k > 0 kills the process (SIGKILL, as a power cut leaves it) at the k-th progress tick;
// k < 0 kills it at the -k-th commit, after SQLite was told to commit but before it did.
// The action "paying" is another program at work beside the one under test: it pays a
// household's bills and voids the payment, household after household, printing a line per
// payment, until a file named "stop" appears in the program folder.
// The action "backup-killed" makes a manual backup into a folder of its own and is killed in it.
// The action "restore" restores the folder's 恢复.mdb, printing the reason of a refusal.
// The actions "seat-automatic" and "seat-backup" are a program left open on an idle seat: opened
// as the program opens (with the automatic backup on, or then making a manual backup), it reads
// once, prints "ready" and waits for a line on its input: "deposit" takes the deposit, "pay" the
// counter payment, each printing "done" or "failed" followed by what the program told the
// operator; "stop", or the end of the input, closes it. A program that cannot open its database
// ends with exit code 3, printing on its error output why, as the start tells the operator.
// The actions "exit-backup" (the exit: the database closed, then the automatic backup) and
// "manual-backup" (数据库备份 into bak under the name of now) print "waiting" when they first wait
// for another program's backup of the same name, and "copying" at their first page copied, then
// wait for a line on their input (or its end) before going on; they end printing "made", or why not.
// An action written "told-<action>" prints "ready" once the database is open and waits for a line
// on its input (or its end) before it runs <action>, as a program open on a seat does.
// The action "end-at-once" closes the database and ends the program at once, as a login cancelled
// at once does (the key of the exit backup may still be worked out); "key-after-crypto-ends" first closes the database and
// ends the library the connections encrypt with, as the end of the program does, then works out
// the key of the database file and prints it.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <openssl/crypto.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "charging/batch_charging.h"
#include "charging/payment_changes.h"
#include "charging/payments.h"
#include "charging/prepay_settlement.h"
#include "charging/prepayments.h"
#include "durability_register.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/db_copy.h"
#include "platform/files.h"
#include "platform/query.h"
#include "reading/monthly_batch.h"
#include "reading/monthly_commit.h"
#include "shell/run_context.h"
#include "shell/session.h"
#include "shell/system_parameters.h"
#include "store/backup.h"
#include "store/main_database.h"
#include "tariffs/household_bills.h"
#include "tariffs/invoices.h"

namespace {

long long g_kill_tick = 0;
long long g_kill_commit = 0;
long long g_ticks = 0;
long long g_commits = 0;

int on_progress(void*) {
    if (++g_ticks == g_kill_tick) raise(SIGKILL);
    return 0;
}

int on_commit(void* connection) {
    if (++g_commits == g_kill_commit) raise(SIGKILL);
    return platform::db_commit_hook(connection);
}

using namespace durability;

// The cashier's 查询 then 收费 as the window takes it: the household's bills still unpaid, all of
// them, with the invoice in use and the log row in the payment's transaction.
charging::PaymentOutcome pay_household(platform::Connection& db, const QString& household,
                                       const shell::RunContext& context) {
    const QStringList bills = platform::query_column(
        db, QStringLiteral("select 收据号 from 总收费 where ") +
                tariffs::household_bills_condition(household) +
                QStringLiteral(" and 收费标志=1 and 标志=1 order by 收据号"));
    if (bills.isEmpty()) return {};
    charging::PaymentRequest request;
    request.household = household;
    for (const QString& bill : bills) request.bills.push_back(bill.toLongLong());
    request.collector = kCollector;
    request.date = kToday.date();
    request.invoice_number = shell::current_invoice_number;
    request.log =
        charging::PaymentLog{context, QStringLiteral("收费管理"), QStringLiteral("窗口收费"),
                             QStringLiteral("添加收费记录") + household};
    return charging::take_payment(db, request, 9);
}

// Pays and voids, household after household, until told to stop: a second program taking
// money on the same file while the first backs it up.
bool keep_paying(platform::Connection& db, const QString& folder,
                 const shell::RunContext& context) {
    // Every commit is checkpointed into the database file at once, as often as a program
    // that opens and closes the file would: the file itself changes all the time.
    platform::db_execute(db, QStringLiteral("PRAGMA wal_autocheckpoint=1"));
    const QString stop = folder + QStringLiteral("/stop");
    for (long long n = 0; !QFile::exists(stop); ++n) {
        const QString household = QString::number(1 + n % kHouseholds).rightJustified(4, u'0');
        const charging::PaymentOutcome paid = pay_household(db, household, context);
        if (!paid.done) continue;
        std::printf("paid %lld\n", n);
        std::fflush(stdout);
        if (!charging::void_payment(db, paid.serial, context).done) return false;
    }
    return true;
}

charging::PrepaymentOutcome take_deposit(platform::Connection& db,
                                         const shell::RunContext& context) {
    charging::PrepaymentForm form;
    form.household = kDepositHousehold;
    form.collector = kCollector;
    form.amount = QStringLiteral("100");
    form.date = kToday.date();
    form.name = QStringLiteral("丙");
    return charging::take_prepayment(db, form, shell::current_invoice_number, context);
}

// An idle seat: what it did on opening, then one action per line of input until told to stop.
bool keep_seat(platform::Connection& db, const QString& folder, bool manual_backup,
               const shell::RunContext& context) {
    if (manual_backup &&
        !store::backup_main_database_to(folder + QStringLiteral("/bak/座位.mdb")).ok())
        return false;
    tariffs::refresh_current_invoice_number(db);
    platform::query_integer(db, QStringLiteral("select count(*) from 总收费"));
    std::printf("ready\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        const QByteArray command = QByteArray(line).trimmed();
        bool done = false;
        QStringList said;
        const auto told = [&said](const auto& messages) {
            for (const auto& message : messages) said << message.text;
        };
        if (command == "deposit") {
            const charging::PrepaymentOutcome out = take_deposit(db, context);
            done = out.done;
            told(out.messages);
        } else if (command == "pay") {
            const charging::PaymentOutcome out = pay_household(db, kPayingHousehold, context);
            done = out.done;
            told(out.messages);
        } else {
            break;
        }
        // A failure with what the program told the operator, on one line.
        std::printf("%s\n", done ? "done"
                                  : ("failed " + said.join(u' ').simplified()).toUtf8().constData());
        std::fflush(stdout);
    }
    return true;
}

// Tells the test where a backup is (see the top), and holds it at its first page until told.
platform::DatabaseProgress pausing_progress() {
    return [copying = false, waiting = false](int, int total) mutable {
        if (copying) return;
        if (total == 0) {
            if (!waiting) std::printf("waiting\n");
            waiting = true;
            std::fflush(stdout);
            return;
        }
        copying = true;
        std::printf("copying\n");
        std::fflush(stdout);
        char line[16];
        (void)std::fgets(line, sizeof line, stdin);
    };
}

bool run(platform::Connection& db, const QString& action) {
    // As the windows do: the program's clock, parameters and operator, set up by main().
    const shell::RunContext context = shell::program_context();
    if (action == QLatin1String("commit")) {
        // As the page: an empty batch is refused before anything happens.
        if (reading::check_pending_batch(db) != reading::BatchState::Ready) return true;
        const reading::CommitOutcome out = reading::commit_month(db, context);
        return out.billing_error.isEmpty();
    }
    // The charging windows recount the invoice books as they open.
    tariffs::refresh_current_invoice_number(db);
    if (action == QLatin1String("payment")) {
        const charging::PaymentOutcome paid = pay_household(db, kPayingHousehold, context);
        return paid.done || paid.messages.empty();
    }
    if (action == QLatin1String("batch")) {
        charging::BatchRequest request;
        request.reader = kReader;
        request.collector = kCollector;
        charging::run_batch_charging(db, request, context);
        return true;
    }
    if (action == QLatin1String("deduct")) {
        charging::execute_prepay_deductions(db, context);
        return true;
    }
    if (action == QLatin1String("deposit")) return take_deposit(db, context).done;
    std::fprintf(stderr, "unknown action\n");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: durability_child <folder> <action> <kill>\n");
        return 2;
    }
    const long long kill = std::atoll(argv[3]);
    if (kill > 0) g_kill_tick = kill;
    if (kill < 0) g_kill_commit = -kill;

    platform::set_program_directory_for_tests(QString::fromLocal8Bit(argv[1]));
    platform::set_clock_for_tests(kToday);
    apply_parameters();
    shell::current_operator = QStringLiteral("管理员");
    // As the program starts: what killed restores and backups left, then the database.
    store::clean_replacement_leftovers();
    store::clean_backup_leftovers();
    // Says so when it waits to open the database (another program restores it).
    bool waiting = false;
    const store::MainOpen opened = store::open_main_database_waiting([&waiting] {
        if (waiting) return true;
        waiting = true;
        std::printf("waiting\n");
        std::fflush(stdout);
        return true;
    });
    if (opened != store::MainOpen::Opened) {
        // With what the start tells the operator.
        std::fprintf(stderr, "open failed %s\n",
                     store::main_open_reason(opened).toUtf8().constData());
        return 3;
    }
    store::bind_main_record_sets();
    // As the program does once its database is open.
    store::prepare_exit_backup();
    platform::Connection& db = store::main_connection();
    QString action = QString::fromLatin1(argv[2]);
    if (action.startsWith(QLatin1String("told-"))) {
        // Open, as the program is while its operator works: the action waits to be told.
        action = action.mid(5);
        std::printf("ready\n");
        std::fflush(stdout);
        char line[16];
        (void)std::fgets(line, sizeof line, stdin);
    }
    if (action == QLatin1String("backup-killed")) {
        // A manual backup into a folder of the operator's choosing, killed at its first report.
        const QString chosen = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/自选");
        QDir().mkpath(chosen);
        store::backup_main_database_to(chosen + QStringLiteral("/手动.mdb"),
                                       [](int, int) { raise(SIGKILL); });
        return 1;
    }
    if (action == QLatin1String("restore")) {
        // 数据恢复 of the folder's 恢复.mdb: the reason on a refusal.
        const store::ReplaceOutcome outcome = store::replace_main_database(
            QString::fromLocal8Bit(argv[1]) + QStringLiteral("/恢复.mdb"));
        std::printf("%s\n", store::replace_outcome_reason(outcome).toUtf8().constData());
        store::close_main_database();
        return outcome == store::ReplaceOutcome::Replaced ? 0 : 1;
    }
    if (action == QLatin1String("exit-backup") || action == QLatin1String("manual-backup")) {
        bool made = false;
        QString why;
        if (action == QLatin1String("exit-backup")) {
            store::close_main_database();
            const store::AutomaticBackupOutcome outcome = store::backup_database(pausing_progress());
            made = outcome.made;
            why = outcome.message.text;
        } else {
            const store::ManualBackupResult outcome = store::backup_main_database_to(
                QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bak/") +
                    store::backup_file_name(platform::now()),
                pausing_progress());
            made = outcome.ok();
            why = outcome.reason;
            store::close_main_database();
        }
        std::printf("%s\n", made ? "made" : why.toUtf8().constData());
        return made ? 0 : 1;
    }
    if (action == QLatin1String("end-at-once")) {
        store::close_main_database();
        std::exit(0);
    }
    if (action == QLatin1String("key-after-crypto-ends")) {
        const QString live = store::main_database_path();
        store::close_main_database();
        OPENSSL_cleanup();
        platform::prepare_file_key(live);
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(live).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        std::printf("%s\n", platform::prepared_database_key(raw).constData());
        sqlite3_close(raw);
        return 0;
    }
    if (action.startsWith(QLatin1String("seat-"))) {
        const bool ok = keep_seat(db, QString::fromLocal8Bit(argv[1]),
                                  action == QLatin1String("seat-backup"), shell::program_context());
        store::close_main_database();
        return ok ? 0 : 1;
    }
    if (action == QLatin1String("paying")) {
        tariffs::refresh_current_invoice_number(db);
        const bool ok = keep_paying(db, QString::fromLocal8Bit(argv[1]), shell::program_context());
        store::close_main_database();
        return ok ? 0 : 1;
    }
    sqlite3_progress_handler(platform::db_handle(db), kTickInstructions, on_progress, nullptr);
    sqlite3_commit_hook(platform::db_handle(db), on_commit, &db);
    const bool ok = run(db, action);
    sqlite3_progress_handler(platform::db_handle(db), 0, nullptr, nullptr);
    sqlite3_commit_hook(platform::db_handle(db), &platform::db_commit_hook, &db);
    store::close_main_database();
    std::printf("%lld %lld\n", g_ticks, g_commits);
    return ok ? 0 : 1;
}

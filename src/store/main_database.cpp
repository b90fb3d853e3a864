#include "store/main_database.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/database_use.h"
#include "platform/files.h"
#include "platform/query.h"
#include "store/backup.h"

// The schema statements below (indexes, triggers) are SQLite's own and go to it unchanged.
#include <sqlcipher/sqlite3.h>

namespace store {

namespace {

platform::Connection& connection_object() {
    static platform::Connection connection;
    return connection;
}

std::array<platform::RecordSet, 4>& recordset_objects() {
    static std::array<platform::RecordSet, 4> sets;
    return sets;
}

QString& version_text() {
    static QString version;
    return version;
}

// Reads the first column of the first row of 版本, opened whole by table name.
void read_schema_version() {
    platform::RecordSet rs(main_connection());
    version_text().clear();
    if (platform::recordset_open_table(rs, QStringLiteral("版本"))) {
        if (!platform::recordset_eof(rs)) version_text() = platform::recordset_field_text(rs, 0);
        platform::recordset_close(rs);
    }
}

// Runs one upgrade statement. An ALTER that finds its column already there, or an insert of a
// row that is there already, has nothing left to do: that counts as done.
bool run_upgrade_step(const QString& statement) {
    platform::Connection& db = main_connection();
    if (platform::db_execute(db, statement)) return true;
    return platform::db_error_is_duplicate_column(db);
}

// Renumbers the columns of the read-readings list from position 2 on, making room for 编号.
bool shift_read_reading_columns() {
    platform::RecordSet rs(main_connection());
    if (!platform::recordset_open(
            rs, QStringLiteral("select 编号 from 查询列 where 类名='已抄表查询' order by 排序")))
        return false;
    bool ok = true;
    const int count = platform::recordset_record_count(rs);
    for (int k = 1; k <= count; ++k) {
        const qint64 id = static_cast<qint64>(platform::recordset_field_number(rs, QStringLiteral("编号")));
        ok = platform::db_execute(main_connection(), QStringLiteral("update 查询列 set 排序=") +
                                                         QString::number(k + 1) +
                                                         QStringLiteral(" where 编号=") +
                                                         QString::number(id)) &&
             ok;
        platform::recordset_move_next(rs);
    }
    platform::recordset_close(rs);
    return ok;
}

// The first column of the first row of a count query (plain SQLite), or -1 when it cannot run
// (a table an old database lacks): the upgrade asks quietly, without the provider's error box.
qint64 count_rows(const QString& query) {
    bool ok = false;
    const qint64 count =
        platform::query_integer(main_connection(), query, platform::OnFailure::Quiet, &ok);
    return ok ? count : -1;
}

// The name of the index a statement of kEverydayIndexes creates.
QString index_name(const char* statement) {
    const QString text = QString::fromUtf8(statement);
    const QString after = QStringLiteral("IF NOT EXISTS ");
    const qsizetype start = text.indexOf(after) + after.size();
    return text.mid(start, text.indexOf(QLatin1Char(' '), start) - start);
}

// The everyday indexes the database lacks (a database shipped before they were added): on a big
// register each takes seconds to build.
std::vector<const char*> missing_indexes() {
    std::vector<const char*> missing;
    for (const char* statement : kEverydayIndexes)
        if (count_rows(QStringLiteral("select count(*) from sqlite_master where type='index' and "
                                      "name=") +
                       platform::sql_quote(index_name(statement))) == 0)
            missing.push_back(statement);
    return missing;
}

// Creates the indexes that keep the everyday actions as fast in a big register as in a small
// one. A table that an old database lacks is left for its own upgrade step; the version number
// does not depend on this. `built` is told after each index.
void create_missing_indexes(const std::vector<const char*>& missing,
                            const std::function<void()>& built) {
    sqlite3* db = platform::db_handle(main_connection());
    if (!db || missing.empty()) return;
    // All in one transaction: one sync for the lot, and a start that stops half-way leaves
    // none of them half-built. An index whose table is missing is skipped, the others go on.
    platform::Transaction transaction(main_connection());
    if (!transaction.active()) return;
    bool created = false;
    bool all = true;
    for (const char* statement : missing) {
        const bool ok = sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
        created = ok || created;
        all = ok && all;
        built();
    }
    if (all)
        for (const char* statement : kReplacedIndexes)
            sqlite3_exec(db, statement, nullptr, nullptr, nullptr);
    if (transaction.commit() && created) platform::db_schema_changed(main_connection());
}

// Whether the count of meter accounts per reader is missing, or its triggers are of an older
// text (-1: the register table itself is missing, nothing to do).
int reader_counts_state() {
    if (count_rows(QStringLiteral("select count(*) from 用户表管理")) < 0) return -1;
    const bool table_missing =
        count_rows(QStringLiteral(
            "select count(*) from sqlite_master where type='table' and name='抄表员户数'")) == 0;
    const bool triggers_current =
        count_rows(QStringLiteral("select count(*) from sqlite_master where type='trigger' and "
                                  "name like '用户表管理_户数_%' and sql like '%UPDATE OR IGNORE%'")) ==
        static_cast<qint64>(std::size(kReaderCountTriggers));
    if (table_missing) return 2;
    return triggers_current ? 0 : 1;
}

// The count of meter accounts per reader and the triggers that keep it, for a database made
// before they were shipped, or whose triggers are of an older text; the counts start from the
// accounts there are. All or nothing.
void create_reader_counts(bool table_missing) {
    sqlite3* db = platform::db_handle(main_connection());
    if (!db) return;
    std::vector<std::string> statements;
    if (table_missing)
        statements.emplace_back(
            "CREATE TABLE 抄表员户数 (抄表人员 TEXT COLLATE NOCASE PRIMARY KEY, 户数 INTEGER NOT "
            "NULL DEFAULT 0)");
    for (const char* name : {"用户表管理_户数_加", "用户表管理_户数_减", "用户表管理_户数_换"})
        statements.push_back(std::string("DROP TRIGGER IF EXISTS ") + name);
    for (const char* trigger : kReaderCountTriggers) statements.emplace_back(trigger);
    // Counted afresh: triggers of another text may not have kept them.
    statements.emplace_back("DELETE FROM 抄表员户数");
    statements.emplace_back(
            "INSERT INTO 抄表员户数 (抄表人员, 户数) SELECT 抄表人员, count(*) FROM 用户表管理 "
            "WHERE 抄表人员 IS NOT NULL GROUP BY 抄表人员");
    platform::Transaction transaction(main_connection());
    bool ok = transaction.active();
    for (const std::string& statement : statements)
        ok = ok && sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok && transaction.commit()) platform::db_schema_changed(main_connection());
}

// The counter of the highest bill number given, for a database made before it was shipped:
// created and seeded from every number written so far, all or nothing. A counter row that is
// missing is started the same way.
void create_bill_number_counter() {
    const bool table_missing =
        count_rows(QStringLiteral(
            "select count(*) from sqlite_master where type='table' and name='号码计数'")) == 0;
    if (!table_missing &&
        count_rows(QStringLiteral("select count(*) from 号码计数 where 名称=") +
                   platform::sql_quote(kBillNumberCounter)) != 0)
        return;
    // A database without the bill tables (not ours to upgrade) is left alone.
    if (count_rows(QStringLiteral("select count(*) from 总收费 where 1=0")) < 0) return;
    platform::Transaction transaction(main_connection());
    bool ok = transaction.active();
    if (ok && table_missing)
        ok = platform::db_execute(main_connection(),
                                  QString::fromUtf8(kBillNumberCounterTable));
    ok = ok && platform::db_execute(main_connection(), bill_number_counter_seed_statement());
    if (ok && transaction.commit() && table_missing)
        platform::db_schema_changed(main_connection());
}

// The table of carry-over places, for a database made before it was shipped: no bill of it was
// billed again with a place yet, so every bill stands at its own number. All or nothing.
// A table made before the changes passed through paid bills were kept gains their column, and
// one made before bills billed again kept their order within a place gains that (none kept yet:
// each stands by its number).
void create_carry_places() {
    const bool table_missing =
        count_rows(QStringLiteral(
            "select count(*) from sqlite_master where type='table' and name='接转位置'")) == 0;
    const auto lacks = [&](const char* column) {
        return !table_missing &&
               count_rows(QStringLiteral("select count(*) from sqlite_master where type='table' "
                                         "and name='接转位置' and sql like '%") +
                          QString::fromUtf8(column) + QStringLiteral("%'")) == 0;
    };
    const bool adjustment_missing = lacks("接转调整");
    const bool order_missing = lacks("次序");
    if (!table_missing && !adjustment_missing && !order_missing) return;
    platform::Transaction transaction(main_connection());
    bool ok = transaction.active();
    if (table_missing) {
        for (const char* statement : kCarryPlaceStatements)
            ok = ok && platform::db_execute(main_connection(), QString::fromUtf8(statement));
    }
    if (adjustment_missing)
        ok = ok &&
             platform::db_execute(main_connection(), QString::fromUtf8(kCarryAdjustmentColumn));
    if (order_missing)
        ok = ok && platform::db_execute(main_connection(), QString::fromUtf8(kCarryOrderColumn));
    if (ok && transaction.commit()) platform::db_schema_changed(main_connection());
}

// The money of bills before their payments, for a database made before it was shipped: a void
// of a payment taken before it leaves its bills' money as the payment left it.
void create_money_before_payment() {
    if (count_rows(QStringLiteral("select count(*) from sqlite_master where type='table' and "
                                  "name='付款前金额'")) != 0)
        return;
    platform::Transaction transaction(main_connection());
    bool ok = transaction.active();
    for (const char* statement : kMoneyBeforePaymentStatements)
        ok = ok && platform::db_execute(main_connection(), QString::fromUtf8(statement));
    if (ok && transaction.commit()) platform::db_schema_changed(main_connection());
}

}  // namespace

platform::Connection& main_connection() { return connection_object(); }

platform::RecordSet& main_recordset(int n) {
    Q_ASSERT(n >= 1 && n <= 4);
    return recordset_objects()[static_cast<size_t>(n - 1)];
}

QString largest_written_bill_number(bool with_companions) {
    // 1000000000: the fixed start, counted as given.
    QString sql = QStringLiteral("max(1000000000,ifnull((select max(收据号) from 抄表总表),0),"
                                 "ifnull((select max(收据号) from 总收费),0)");
    if (with_companions)
        sql += QStringLiteral(",ifnull((select max(收据号) from 月附加费),0),"
                              "ifnull((select max(收据号) from 减免明细),0)");
    return sql + u')';
}

QString bill_number_counter_seed_statement() {
    return QStringLiteral("insert into 号码计数 (名称,最大号) select ") +
           platform::sql_quote(kBillNumberCounter) + u',' + largest_written_bill_number(true);
}

const QString& schema_version() { return version_text(); }

QString main_database_path() { return platform::app_path(platform::kMainDatabaseFile); }

MainOpen open_main_database_waiting(const std::function<bool()>& waiting) {
    platform::Connection& db = main_connection();
    if (platform::db_is_open(db)) close_main_database();
    // This program's share of the data folder, for its whole life, taken before the file is
    // opened: while another program restores or initialises, it waits, then opens the new file.
    switch (platform::use_database(main_database_path(), kDataFolderWaitMs, waiting)) {
        case platform::DatabaseUse::Used:
            break;
        case platform::DatabaseUse::TimedOut:
            return MainOpen::WaitedTooLong;
        case platform::DatabaseUse::Cancelled:
            return MainOpen::WaitCancelled;
        case platform::DatabaseUse::LockIsLink:
            return MainOpen::LinkRefused;
    }
    // A file without the schema's version row (empty, or another database) is not ours: it is
    // refused as it is, never turned into an empty database. The log and index files SQLite makes
    // have the database's group from their creation, and ones an older program of this user left
    // get it as SQLite opens them (platform::guard_database_files), so that the other users of
    // the data folder write them as they write the database. A link in place of the database or
    // of one of them is never followed: the open fails, and the link is named.
    if (!platform::db_open_database_file(db, main_database_path(),
                                         QString::fromLatin1(platform::kDatabasePassword),
                                         "SELECT 版本号 FROM 版本 LIMIT 1"))
        return program_file_link_in_data_folder().isEmpty() ? MainOpen::Failed
                                                            : MainOpen::LinkRefused;
    return MainOpen::Opened;
}

bool open_main_database() { return open_main_database_waiting({}) == MainOpen::Opened; }

namespace {

// A user or group by name, by number where the system has no name for it.
QString user_name(uid_t id) {
    const struct passwd* entry = ::getpwuid(id);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(id);
}

QString group_name(gid_t id) {
    const struct group* entry = ::getgrgid(id);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(id);
}

// Whether this user may read, write or enter (R_OK, W_OK, X_OK) the file: asked by name, which
// opens nothing.
bool may(const QString& path, int mode) {
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// Why the main database at `live` cannot be opened, as far as its files tell, with what to do:
// the data folder or the file missing, a disk that cannot be written while the log of a program
// that did not close is beside the file, files this user may not read or write. "" when the files
// tell nothing of it.
QString refusal_by_the_files(const QString& live) {
    const QString folder = QFileInfo(live).absolutePath();
    const QString shown_folder = platform::path_as_shown(folder);
    const QString shown_live = platform::path_as_shown(live);
    const QString me = user_name(::geteuid());
    struct stat file {};
    if (::stat(QFile::encodeName(folder).constData(), &file) != 0 && errno != EACCES)
        return QStringLiteral("找不到数据文件夹 %1：它被改名、移走或删除了，或者它所在的U盘、移动硬盘"
                              "没有接好。请把数据文件夹（其中有数据库文件 DATA.mdb）放回原处后再启动本程序。")
            .arg(shown_folder);
    if (!may(folder, X_OK))
        return QStringLiteral("本用户（%1）没有进入数据文件夹 %2 的权限。请让系统管理员给使用本系统的"
                              "用户加上该文件夹的读写权限后再启动本程序。")
            .arg(me, shown_folder);
    if (::stat(QFile::encodeName(live).constData(), &file) != 0)
        return QStringLiteral("数据文件夹 %1 中没有数据库文件 DATA.mdb：它被改名、移走或删除了。请把"
                              "数据库文件放回该处（或把一个备份文件复制到该处并改名为 DATA.mdb）后再启动本程序。")
            .arg(shown_folder);
    const QString owner = user_name(file.st_uid);
    const QString office = group_name(file.st_gid);
    if (!may(live, R_OK))
        return QStringLiteral("本用户（%1）没有读取数据库文件 %2 的权限（它属于用户 %3、组 %4）。请让它的"
                              "所有者或系统管理员给使用本系统的用户加上读写权限后再启动本程序。")
            .arg(me, shown_live, owner, office);
    const QString log = live + QStringLiteral("-wal");
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
        return QFileInfo::exists(log)
                   ? QStringLiteral("数据文件夹 %1 所在的磁盘是只读的（U盘的写保护开关打开了，或磁盘以只读方式"
                                    "接入），而数据库旁有收费程序上次没有正常退出时留下的日志文件 %2，其中的数据"
                                    "只有在能写入的磁盘上才能读出。请关闭写保护或让磁盘可以写入后再启动本程序；"
                                    "不要删除该文件。")
                         .arg(shown_folder, QFileInfo(log).fileName())
                   : QStringLiteral("数据文件夹 %1 所在的磁盘是只读的（U盘的写保护开关打开了，或磁盘以只读方式"
                                    "接入）。请关闭写保护或让磁盘可以写入后再启动本程序。")
                         .arg(shown_folder);
    // The log and its index, as a program of an older version left them: its user's alone.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString journal = live + QLatin1String(suffix);
        struct stat beside {};
        if (::stat(QFile::encodeName(journal).constData(), &beside) != 0 ||
            may(journal, R_OK | W_OK))
            continue;
        const QString maker = user_name(beside.st_uid);
        return QStringLiteral("数据库旁的文件 %1 属于用户 %2、组 %3，本用户（%4）不能读写它（它可能是旧版本"
                              "的收费程序留下的）。请让用户 %2 启动并正常退出一次本程序，或请系统管理员把它的"
                              "组改为 %5 并加上组的读写权限，再启动本程序；不要删除该文件，其中可能有还没有"
                              "写入数据库的数据。")
            .arg(platform::path_as_shown(journal), maker, group_name(beside.st_gid), me, office);
    }
    if (!may(folder, W_OK))
        return QStringLiteral("本用户（%1）没有写入数据文件夹 %2 的权限，无法在其中建立数据库的日志文件。请让"
                              "系统管理员给使用本系统的用户加上该文件夹的写入权限后再启动本程序。")
            .arg(me, shown_folder);
    if (!may(live, W_OK))
        return QStringLiteral("本用户（%1）没有写入数据库文件 %2 的权限（它属于用户 %3、组 %4）。请让它的"
                              "所有者或系统管理员给使用本系统的用户加上写入权限后再启动本程序。")
            .arg(me, shown_live, owner, office);
    return QString();
}

}  // namespace

QString main_open_reason(MainOpen outcome) {
    switch (outcome) {
        case MainOpen::WaitedTooLong:
            return QStringLiteral("另一个收费程序正在恢复或初始化数据，等待%1分钟后仍未完成。")
                .arg(kDataFolderWaitMs / 60000);
        case MainOpen::WaitCancelled:
            return QStringLiteral("另一个收费程序正在恢复或初始化数据，已取消等待。");
        case MainOpen::LinkRefused:
            return platform::link_refused_text(program_file_link_in_data_folder());
        case MainOpen::Failed: {
            const QString cause = refusal_by_the_files(main_database_path());
            if (!cause.isEmpty()) return cause;
            // Nothing the files tell: what the database itself said (a file of another kind, a
            // damaged one).
            const QString error = platform::db_last_error(main_connection());
            if (error.isEmpty()) return QString();
            return QStringLiteral("打开数据库文件 %1 时出错：%2")
                .arg(platform::path_as_shown(main_database_path()), error);
        }
        case MainOpen::Opened:
            break;
    }
    return QString();
}

void bind_main_record_sets() {
    for (auto& rs : recordset_objects()) platform::recordset_bind_connection(rs, main_connection());
}

void close_main_database(platform::CloseAs as) {
    for (auto& rs : recordset_objects())
        if (platform::recordset_is_open(rs)) platform::recordset_close(rs);
    platform::db_close(main_connection(), as);
}

bool reopen_main_database() {
    const bool opened = open_main_database();
    if (opened) bind_main_record_sets();
    return opened;
}

void upgrade_database_schema(const platform::DatabaseProgress& progress) {
    // Each step of an upgrade, with the question that tells it is done already: an upgrade that
    // stopped half-way runs again at the next start and must not add rows a second time.
    struct Step {
        const char* statement;
        const char* done_when;  // a count query; a count above 0 means there is nothing to do
    };
    const auto run_steps = [](std::initializer_list<Step> steps) {
        bool ok = true;
        for (const Step& step : steps) {
            if (step.done_when && count_rows(QString::fromUtf8(step.done_when)) > 0) continue;
            ok = run_upgrade_step(QString::fromUtf8(step.statement)) && ok;
        }
        return ok;
    };

    read_schema_version();
    if (schema_version() == QStringLiteral("2.0")) {
        bool ok = run_steps({
            {"ALTER TABLE 用户信息表 ADD COLUMN 物业类别 varchar(50)", nullptr},
            {"ALTER TABLE 用户信息表 ADD COLUMN 物业面积 float", nullptr},
            {"INSERT INTO  查询列 (列名,显示,类名,列宽,排序)  valueS ( '物业类别','真','用户信息',80,15)",
             "select count(*) from 查询列 where 类名='用户信息' and 列名='物业类别'"},
            {"INSERT INTO  查询列 (列名,显示,类名,列宽,排序)  valueS ( '物业面积','真','用户信息',80,16)",
             "select count(*) from 查询列 where 类名='用户信息' and 列名='物业面积'"},
            {"update 查询列 set 排序=17 where 列名='备注' and 类名='用户信息'", nullptr},
            {"insert into 抄表员(抄表员) values ('系统')",
             "select count(*) from 抄表员 where 抄表员='系统'"},
        });
        // 编号 goes in front of the read-readings list: the others move to positions 2 onward.
        // A list that has it already (an upgrade that stopped after this step) keeps its order.
        const bool number_column_missing =
            count_rows(QStringLiteral(
                "select count(*) from 查询列 where 类名='已抄表查询' and 列名='编号'")) == 0;
        if (number_column_missing) ok = shift_read_reading_columns() && ok;
        ok = run_steps({{"insert into 权限项目 (项目名称,父项目,首项) values ( '抄表删除','抄表管理',0)",
                         "select count(*) from 权限项目 where 项目名称='抄表删除'"}}) &&
             ok;
        if (number_column_missing)
            ok = run_steps({{"insert into 查询列 (列名,显示,类名,列宽,排序) values ( '编号','真','已抄表查询',100,1)",
                             nullptr}}) &&
                 ok;
        ok = run_steps({{"ALTER TABLE 总收费 ADD COLUMN 价格 float", nullptr}}) && ok;
        if (ok)
            platform::db_execute(main_connection(), QStringLiteral("update 版本 set 版本号='2.1'"));
    }
    read_schema_version();
    if (schema_version() == QStringLiteral("2.1")) {
        const bool ok = run_steps({
            {"ALTER TABLE 抄表总表 ADD COLUMN 价格 float", nullptr},
            {"ALTER TABLE 抄表总表 ADD COLUMN 实收量 float", nullptr},
            {"ALTER TABLE 抄表管理 ADD COLUMN 价格 float", nullptr},
            {"ALTER TABLE 抄表管理 ADD COLUMN 实收量 float", nullptr},
            {"ALTER TABLE 总收费 ADD COLUMN 抄表日期 date", nullptr},
        });
        if (ok)
            platform::db_execute(main_connection(), QStringLiteral("update 版本 set 版本号='2.2'"));
    }
    read_schema_version();
    // What may take long on a big register: building the missing indexes and counting the
    // meter accounts afresh. Progress is told only when there is such work, one step each.
    const std::vector<const char*> missing = missing_indexes();
    const int counts = reader_counts_state();
    const int total = static_cast<int>(missing.size()) + (counts > 0 ? 1 : 0);
    int done = 0;
    const auto step = [&] {
        if (progress) progress(++done, total);
    };
    if (progress && total > 0) progress(0, total);
    // One index over a big table is one long statement: the window is told meanwhile too, so it
    // stays painted.
    const platform::TickWhileRunning ticking(
        platform::db_handle(main_connection()),
        progress && total > 0 ? std::function<void()>([&] { progress(done, total); }) : nullptr);
    create_bill_number_counter();
    create_carry_places();
    create_money_before_payment();
    create_missing_indexes(missing, step);
    if (counts > 0) {
        create_reader_counts(counts == 2);
        step();
    }
}

}  // namespace store

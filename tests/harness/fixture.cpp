/*
 * Sets up a throwaway copy of the program folder for each test and gives the test ways to read and
 * change its main database. lay_out_program_folder copies the shipped databases, receipt templates
 * and backups from shipped_program_folder into a folder and creates an empty ini file.
 * ProgramFolderTest::SetUp builds that folder in a QTemporaryDir, points the program at it and
 * opens the main database. TearDown undoes those steps in reverse order. value and count are built
 * on rows, which reads through store::main_connection(), so every helper needs SetUp to have
 * opened the database first.
 */
#include "harness/fixture.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/files.h"
#include "shell/session.h"
#include "store/main_database.h"

#ifndef FEE_APP_DIR
#define FEE_APP_DIR ""
#endif

namespace harness {

QString shipped_program_folder() {
    const QString from_env = qEnvironmentVariable("FEE_APP_DIR");
    // An empty FEE_APP_DIR in the environment counts as unset, so the value fixed at build time is
    // used instead.
    return from_env.isEmpty() ? QStringLiteral(FEE_APP_DIR) : from_env;
}

void lay_out_program_folder(const QString& folder) {
    const QString shipped = shipped_program_folder();
    // The DATA and bak folders must exist before the copies below, because QFile::copy does not
    // create missing folders.
    QDir(folder).mkpath(QStringLiteral("DATA"));
    QDir(folder).mkpath(QStringLiteral("bak"));
    for (const QString& tail : {platform::kShippedDatabaseFile, platform::kShippedPrintDatabaseFile}) {
        // An ASSERT failure inside this void helper returns only from this function, not from the
        // test that called it.
        ASSERT_TRUE(QFile::copy(shipped + "/" + tail, folder + "/" + tail))
            << "missing shipped file " << (shipped + "/" + tail).toStdString();
    }
    // The working main database starts as a byte copy of the shipped database, so every test
    // begins from the shipped contents.
    ASSERT_TRUE(QFile::copy(shipped + "/" + platform::kShippedDatabaseFile,
                            folder + "/" + platform::kMainDatabaseFile));
    // Sets each copy to owner read and write, whatever mode it came with, so the test can write to
    // it.
    for (const QString& tail : {platform::kShippedDatabaseFile, platform::kShippedPrintDatabaseFile,
                                platform::kMainDatabaseFile})
        QFile::setPermissions(folder + "/" + tail, QFile::ReadOwner | QFile::WriteOwner);
    // The receipt templates and their shipped copies.
    QDir(folder).mkpath(QStringLiteral("grf"));
    // Both folders already exist: bak was made above and grf just before this loop.
    for (const QString& tail : {QStringLiteral("grf/sf.grf"), QStringLiteral("grf/yc.grf"),
                                QStringLiteral("bak/sf.bak"), QStringLiteral("bak/yc.bak")}) {
        ASSERT_TRUE(QFile::copy(shipped + "/" + tail, folder + "/" + tail))
            << "missing shipped file " << (shipped + "/" + tail).toStdString();
        QFile::setPermissions(folder + "/" + tail, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Opening write-only creates the ini file empty. The QFile closes it when it goes out of
    // scope.
    QFile ini(folder + "/" + platform::kIniFile);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
}

// Values are cleared before the folder exists. The folder is then laid out and handed to the
// program before the main database is opened and its record sets are bound.
void ProgramFolderTest::SetUp() {
    // Each test starts as the program does: no one logged in and every parameter at its
    // default, whatever the test before it left.
    shell::clear_program_values();
    // A QTemporaryDir deletes its folder when destroyed, so TearDown resets it last, after the
    // database is closed.
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    folder_ = dir_->path();
    lay_out_program_folder(folder_);
    platform::set_program_directory_for_tests(folder_);
    ASSERT_TRUE(store::open_main_database()) << platform::db_last_error(store::main_connection()).toStdString();
    store::bind_main_record_sets();
}

void ProgramFolderTest::TearDown() {
    store::close_main_database();
    shell::clear_program_values();
    platform::clear_clock_for_tests();
    platform::set_program_directory_for_tests(QString());
    dir_.reset();
}

QString ProgramFolderTest::path(const QString& tail) const { return folder_ + "/" + tail; }

// Uses EXPECT rather than ASSERT, so a failed statement marks the test as failed but lets it keep
// running.
void ProgramFolderTest::exec(const QString& sql) {
    EXPECT_TRUE(platform::db_execute(store::main_connection(), sql))
        << sql.toStdString() << ": " << platform::db_last_error(store::main_connection()).toStdString();
}

// Every field is read as text. If the query cannot be opened, a failure is added and an empty list
// comes back, so a later comparison fails too.
QList<QStringList> ProgramFolderTest::rows(const QString& sql) {
    QList<QStringList> result;
    platform::RecordSet rs;
    platform::recordset_bind_connection(rs, store::main_connection());
    if (!platform::recordset_open(rs, sql)) {
        ADD_FAILURE() << sql.toStdString() << ": "
                      << platform::db_last_error(store::main_connection()).toStdString();
        return result;
    }
    const int fields = platform::recordset_field_count(rs);
    for (; !platform::recordset_eof(rs); platform::recordset_move_next(rs)) {
        QStringList row;
        for (int i = 0; i < fields; ++i) row << platform::recordset_field_text(rs, i);
        result << row;
    }
    platform::recordset_close(rs);
    return result;
}

QString ProgramFolderTest::value(const QString& sql) {
    const auto all = rows(sql);
    // A query that returns no row gives an empty QString. For example, "select count(*) from 日志管理"
    // on an empty log gives "0".
    return all.isEmpty() || all.first().isEmpty() ? QString() : all.first().first();
}

// toLongLong turns an empty or non-numeric text into 0, so a query that fails or returns no row
// counts as 0.
qint64 ProgramFolderTest::count(const QString& sql) { return value(sql).toLongLong(); }

void ProgramFolderTest::refuse_log_rows() {
    char* error = nullptr;
    // Creates the trigger in the main schema rather than a temp one, so it stays in this test's
    // database file across reopen().
    const int rc = sqlite3_exec(platform::db_handle(store::main_connection()),
                                "create trigger 拒绝日志 before insert on 日志管理 begin "
                                "select raise(abort,'log refused'); end",
                                nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // sqlite3_free accepts a null pointer, so this is fine when sqlite3_exec left no message.
    sqlite3_free(error);
    platform::db_schema_changed(store::main_connection());
}

void ProgramFolderTest::set_clock(const QDateTime& moment) { platform::set_clock_for_tests(moment); }

void ProgramFolderTest::reopen() {
    store::close_main_database();
    ASSERT_TRUE(store::reopen_main_database());
}

}  // namespace harness

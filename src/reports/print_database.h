#pragma once
// The print database print.mdb: a scratch file that holds the rows of the last receipt this
// program built and nothing else. Before each receipt it is replaced by the pristine
// bak/print.bak, the receipt's rows are written into it, and the report engine reads them back
// through the template's queries. Charge receipts fill 用户信息 (one row) and 电表信息 (the
// detail lines), prepayment receipts fill 预存信息.
//
// Each program has a print database of its own, in a folder of the system's temporary folder
// made for it alone: two programs of one program folder (two seats, possibly two users) printing
// at the same moment would otherwise replace each other's file between a receipt's build and its
// printing, and hand over another household's figures or a blank receipt.
//
// The builders take the main connection and return what the user is to be told, in order;
// the receipt printer (receipts.h) shows the boxes and prints.
#include <QString>
#include <QtGlobal>
#include <vector>

#include "platform/db.h"
#include "platform/messages.h"
#include "shell/system_parameters.h"

namespace reports {

// The connection the receipts write the print database through (数据库连接_打印).
platform::Connection& print_connection();
// This program's print database, print.mdb in its own folder (print_folder.h: made on first use,
// readable by this user only, removed with the program's end). Empty when that folder cannot be
// made.
QString print_database_path();
// The text the report engine is given to find the print database (the letter case of the
// file name differs from print_database_path's; both name the same file).
QString print_connection_text();
// "ODBC;DBQ={<file>};Driver=...": the connection text of a print database file. The file stands
// in braces, a closing brace in it doubled, so that any folder name reads back whole.
QString odbc_connection_text(const QString& file);
// The value of one key of a connection text, its letter case ignored ("DBQ" gives the file): up
// to the next ";", or, in braces, up to the first single "}" ("}}" standing for "}"). Empty when
// the key is missing.
QString odbc_connection_value(const QString& connection_text, const QString& key);

// The office's name as receipts and the handbook print it: the parameters' name, or the pz row
// when the parameters were not loaded.
QString office_name(platform::Connection& main, const shell::SystemParameters& parameters);

// Replaces this program's print.mdb by the shipped empty copy and opens it on
// print_connection(). False when either step fails, with the connection's error text set to the
// message for the user: the folder or the shipped file, and the cause.
bool rebuild_print_database();

// Full-width letters, digits and signs made half-width (the household numbers of old imports
// carry full-width digits).
QString to_half_width(const QString& text);
// "二", "三", ..., "十", "十一": the plain numeral of a tier number.
QString plain_chinese_numeral(int number);

struct ReceiptMessage {
    QString text;
    platform::MsgIcon icon = platform::MsgIcon::None;
};

struct ReceiptBuild {
    // Whether the receipt may be printed. A receipt whose print database could not be laid or
    // written is not: the build stopped there, with one message naming the folder and the cause.
    bool printable = true;
    std::vector<ReceiptMessage> messages;
};

// Fills the print database with the charge receipt of one payment serial (用户信息 and
// 电表信息) and closes it. Reads the payment's readings, bills and the tariff tables; writes
// nothing into the main database. With `carry_over_on` (个人帐户 开启) its 本期结余 is what the
// household's chain carried out once the payment was made, read along the chain.
ReceiptBuild build_charge_receipt(platform::Connection& main, qint64 serial, bool carry_over_on);

// The prepaid balance of a household as the prepayment receipt prints it: its valid
// prepayments less what every valid bill of the household and its meter accounts took from
// them. Rebuilds the work table 预存结余 for that household on the way.
double household_prepay_balance(platform::Connection& main, const QString& household,
                                std::vector<ReceiptMessage>* messages = nullptr);

// Fills the print database with the receipt of one prepayment (预存信息) and closes it. Not
// printable when the row could not be written. 上期结余 is the balance less the amount, plus
// `settled_with_it`: what the deposit paid of the household's bills as it was taken, so that a
// new deposit's receipt shows the balance before it (a reprint passes 0).
ReceiptBuild build_prepay_receipt(platform::Connection& main, qint64 receipt_number,
                                  double settled_with_it = 0);

}  // namespace reports

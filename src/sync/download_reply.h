#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Readers of the back office's replies to the reference-data download. Pure functions: they
// never touch the database, and whatever arrives (cut lines, wrong field counts, binary garbage)
// comes back as a value with an error text instead of a crash or a half-read row.
namespace download_reply {

// The reply's lines, split at CR LF, LF or CR.
QStringList split_lines(const QString& reply);

// need_download.php: "tables to load" "*" "tables to check for deletions, each followed by ;".
// Only reference tables pass; other names land in refused.
struct NeedDownload {
    QStringList for_sync;
    QStringList for_delete;
    QStringList refused;
};
NeedDownload parse_need_download(const QString& reply);

// Line 0 of a table download: column names each followed by ";", the first one "id". Every name
// must be a plain identifier, as it becomes part of the statement.
struct Header {
    QStringList columns;
    QString error;  // empty when usable
};
Header parse_header(const QString& line);

// One data line: one field per column, then the row's edit date on the server. "<enter>" is a
// line break, "<.,>" a ";"; an empty field is NULL. A line with more fields is read as the back
// office's workstations have always read it: the columns take the first fields, the date is the
// last one and what lies between is dropped (extra_fields says how many). The edit date is kept
// as sent, even empty or odd; is_edit_date says whether it may become the table's starting point.
struct Row {
    QVariantList values;  // QString or a null QVariant
    QString edit_date;
    int extra_fields = 0;
    QString error;        // empty when usable
};
Row parse_row(const QString& line, int column_count);
// The row's id (its first value) when it is a whole number.
bool row_id(const Row& row, qint64* id);
// The first field of a data line as sent, cut short: names the row in the log even when the
// line cannot be read.
QString line_id(const QString& line);
// "YYYY-MM-DD HH:MM:SS", the form edit dates are exchanged in; nothing else is sent back to the
// back office as a table's starting point.
bool is_edit_date(const QString& text);

// "version;statement" of a structure or data script.
struct Script {
    QString version;
    QString sql;
    QString error;
};
Script parse_script_line(const QString& line);
// The last line of a structure reply: "<structure version>;<data script version>". -1 when the
// second field is not a whole number.
int structure_tail_script_version(const QString& line);

// delete_.php: ids separated by ",". ok is false when any piece is not a whole number.
QList<qint64> parse_id_list(const QString& reply, bool* ok);

// get_remains_report_data.php, one line: item id; quantity; warehouse id; parent id; download
// date; remains record id; [actual flag]. Empty fields read as "0".
struct RemainsLine {
    bool blank = false;   // the line gives no fields: skipped silently
    QString item_id;
    QString quantity;
    QString warehouseid;
    QString parentid;
    QString date;
    QString record_id;
    bool has_actual = false;
    QString actual;
    QString error;        // the line cannot be taken apart
};
RemainsLine parse_remains_line(const QString& line);

}  // namespace download_reply

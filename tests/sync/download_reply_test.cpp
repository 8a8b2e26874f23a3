// Readers of the download replies, alone: what they take, what they refuse, and that nothing a
// broken back office sends makes them crash or hand out half a row.
#include "sync/download_reply.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace download_reply;

namespace {

// Builds the text from a fixed byte literal. Passing an explicit length keeps the NUL byte inside
// it, which the length-less QByteArray constructor would stop at. The minus one drops only the
// terminator the literal adds.
QString garbage_text()
{
    static constexpr char bytes[] = "\x89\x01garbage<<{;\xff\xfe;;\x00\x7f}]";
    return QString::fromUtf8(QByteArray(bytes, sizeof(bytes) - 1));
}

}  // namespace

// CRLF counts as one break, and a lone CR or LF is a break too. A trailing break adds no empty
// line, but an empty line between two breaks is kept. Empty input gives no lines at all.
TEST(DownloadReply, LinesSplitAtEveryKindOfBreak)
{
    EXPECT_EQ(split_lines(""), QStringList());
    EXPECT_EQ(split_lines("empty"), QStringList{"empty"});
    EXPECT_EQ(split_lines("a\r\nb\nc\rd\n"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(split_lines("a\n\nb"), (QStringList{"a", "", "b"}));
}

// Names before the first "*" are for syncing and names after it are for deleting. Names are
// trimmed, duplicates and empty names are dropped, and the match is case-sensitive ("S_ITEMS" is
// refused). Names outside the reference tables land in refused. In the last case, text after a
// second "*" yields nothing in any list, not even refused.
TEST(DownloadReply, NeedDownloadSplitsAtStarAndKeepsOnlyReferenceTables)
{
    struct Case {
        const char* reply;
        QStringList for_sync;
        QStringList for_delete;
        QStringList refused;
    };
    const Case cases[] = {
        {"s_items;s_menu*s_clients;", {"s_items", "s_menu"}, {"s_clients"}, {}},
        {"s_items;s_menu", {"s_items", "s_menu"}, {}, {}},
        {"*s_clients;s_employee;", {}, {"s_clients", "s_employee"}, {}},
        {"*", {}, {}, {}},
        {" s_items ; s_items ;;*", {"s_items"}, {}, {}},
        {"s_items;c_base;d_order*sqlite_master;", {"s_items"}, {}, {"c_base", "d_order", "sqlite_master"}},
        {"s_items;x) DROP TABLE s_items--*", {"s_items"}, {}, {"x) DROP TABLE s_items--"}},
        {"S_ITEMS*", {}, {}, {"S_ITEMS"}},
        {"s_items*s_menu;*s_clients;", {"s_items"}, {"s_menu"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const NeedDownload n = parse_need_download(QString::fromUtf8(c.reply));
        EXPECT_EQ(n.for_sync, c.for_sync);
        EXPECT_EQ(n.for_delete, c.for_delete);
        EXPECT_EQ(n.refused, c.refused);
    }
}

// A header is accepted only if it ends with ";" and has "id" first, compared without case. Every
// other name must be plain ASCII with no spaces, quotes, brackets or Cyrillic. Empty names are
// refused, and so is the same name twice in another case.
TEST(DownloadReply, HeaderNeedsPlainColumnNamesStartingWithId)
{
    struct Case {
        const char* line;
        QStringList columns;  // empty: refused
    };
    const Case cases[] = {
        {"id;name;price;", {"id", "name", "price"}},
        {"ID;value;", {"ID", "value"}},
        {"id;", {"id"}},
        {"id;name;price", {}},             // no final ";": a cut line
        {"", {}},
        {";", {}},                          // no column at all
        {"name;id;", {}},                   // id not first
        {"id;na me;", {}},
        {"id;name`;", {}},
        {"id;name\";", {}},
        {"id;name) VALUES (1);--;", {}},
        {"id;имя;", {}},
        {"id;name;NAME;", {}},              // the same column twice
        {"id;;name;", {}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Header h = parse_header(QString::fromUtf8(c.line));
        EXPECT_EQ(h.columns, c.columns);
        // Either columns come back with an empty error, or there is an error and no columns, never
        // both.
        EXPECT_EQ(h.error.isEmpty(), !c.columns.isEmpty());
    }
}

TEST(DownloadReply, RowUndoesEscapesAndReadsEmptyAsNull)
{
    // With 4 columns the line has five fields, and the fifth becomes edit_date instead of a value.
    // "<.," + ">" turns back into ";", "<enter>" turns into CRLF, and an empty field gives a null
    // QVariant rather than an empty string.
    const Row r = parse_row("7;Чай<.,> зелёный;;строка1<enter>строка2;2026-12-14 10:00:05", 4);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.values.size(), 4);
    EXPECT_EQ(r.values[0].toString(), "7");
    EXPECT_EQ(r.values[1].toString(), "Чай; зелёный");
    EXPECT_TRUE(r.values[2].isNull());
    EXPECT_EQ(r.values[3].toString(), "строка1\r\nстрока2");
    EXPECT_EQ(r.edit_date, "2026-12-14 10:00:05");
    qint64 id = 0;
    // row_id reads the first value as the id; the row itself carries no separate id field.
    ASSERT_TRUE(row_id(r, &id));
    EXPECT_EQ(id, 7);

    // Quotes, apostrophes and backslashes are plain characters of a value.
    const Row q = parse_row("1;a\"b'c\\d;2026-01-01 00:00:00", 2);
    EXPECT_EQ(q.values[1].toString(), "a\"b'c\\d");
}

// A row needs at least one field per column plus the date field. For example, "1;name" with 2
// columns has two of the three fields it needs. Every shortfall gives an error with no values and
// an empty date, never a partial row.
TEST(DownloadReply, RowsShortOfAFieldGiveAnErrorAndNoValues)
{
    struct Case {
        QString line;
        int columns;
    };
    const Case cases[] = {
        {"1;name", 2},     // cut before the edit date
        {"1", 2},
        {"", 2},
        {garbage_text(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const Row r = parse_row(c.line, c.columns);
        EXPECT_NE(r.error, "");
        EXPECT_TRUE(r.values.isEmpty());
        EXPECT_EQ(r.edit_date, "");
    }
}

// Lines the back office's workstations have always taken are taken here too: the columns get the
// first fields and the last field is the edit date, whatever it holds.
TEST(DownloadReply, ExtraFieldsAndOddDatesStillGiveTheRow)
{
    // The values are the first fields, one per column, and the last field is always the date,
    // unchecked. Fields between them only raise extra_fields. A trailing ";" makes the last field
    // empty: "1;a;2026-01-01 00:00:00;" has an empty date, and the real date counts as one extra
    // field. "1;a;" has three fields, so its date is empty with no extra field.
    struct Case {
        QString line;
        int columns;
        QStringList values;
        QString date;
        int extra;
    };
    const Case cases[] = {
        {"1;a;2026-01-01 00:00:00", 2, {"1", "a"}, "2026-01-01 00:00:00", 0},
        {"1;a;x;2026-01-01 00:00:00", 2, {"1", "a"}, "2026-01-01 00:00:00", 1},
        {"1;a;2026-01-01 00:00:00;", 2, {"1", "a"}, "", 1},  // ends with ";" like the header
        {"1;a;", 2, {"1", "a"}, "", 0},
        {"1;" + QString(60, 'x'), 1, {"1"}, QString(60, 'x'), 0},
        {"1;2026-01-01\t00:00", 1, {"1"}, "2026-01-01\t00:00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const Row r = parse_row(c.line, c.columns);
        ASSERT_EQ(r.error, "");
        QStringList values;
        for (const QVariant& v : r.values)
            values << v.toString();
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(r.edit_date, c.date);
        EXPECT_EQ(r.extra_fields, c.extra);
    }
}

// Only the exact form "YYYY-MM-DD HH:MM:SS" in ASCII digits passes. A date alone, a "T" separator,
// fractions, a leading space, letters and a digit outside ASCII are all refused.
TEST(DownloadReply, OnlyAProperEditDateMayBecomeTheStartingPoint)
{
    for (const char* date : {"2026-12-14 10:00:05", "1999-01-01 00:00:00"})
        EXPECT_TRUE(is_edit_date(date)) << date;
    for (const char* date : {"", "0", "2026-12-14", "2026-12-14T10:00:05", "2026-12-14 10:00:05.5", " 2026-12-14 10:00:05",
                             "zzzz-zz-zz zz:zz:zz", "2026-12-14 10:00:0٥"})
        EXPECT_FALSE(is_edit_date(QString::fromUtf8(date))) << date;
}

// line_id is the text up to the first ";" with no check that it is a number ("x" comes back as
// is). It is cut to 20 characters, so 100 nines give 20. A first field of control characters gives
// "?" instead.
TEST(DownloadReply, LineIdNamesTheRowEvenWhenUnreadable)
{
    EXPECT_EQ(line_id("17;a;b"), "17");
    EXPECT_EQ(line_id("x;"), "x");
    EXPECT_EQ(line_id(QString(100, '9')), QString(20, '9'));
    EXPECT_EQ(line_id(QString::fromUtf8("\x01\x02;a")), "?");
}

// parse_row accepts these lines, yet row_id refuses an empty id, letters, a fraction and an
// exponent. Only a whole number becomes an id.
TEST(DownloadReply, RowIdMustBeAWholeNumber)
{
    qint64 id = 0;
    for (const char* line : {";x;d", "abc;x;d", "1.5;x;d", "1e3;x;d"}) {
        SCOPED_TRACE(line);
        const Row r = parse_row(line, 2);
        ASSERT_EQ(r.error, "");
        EXPECT_FALSE(row_id(r, &id));
    }
}

// A 4 MiB value is kept whole in a row. A header with a 4 MiB column name is refused, and the same
// text given as a need-download reply names no table.
TEST(DownloadReply, HugeLinesAreReadWholeOrRefused)
{
    const QString big(4 * 1024 * 1024, QLatin1Char('z'));
    const Row r = parse_row("5;" + big + ";2026-01-01 00:00:00", 2);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.values[1].toString().size(), big.size());
    EXPECT_NE(parse_header("id;" + big + ";").error, "");
    EXPECT_EQ(parse_need_download(big).for_sync, QStringList());
}

TEST(DownloadReply, RandomBytesNeverCrashAnyReader)
{
    // The fixed seed makes every run feed the same bytes, so a failure can be repeated.
    QRandomGenerator gen(20261214);
    for (int round = 0; round < 300; ++round) {
        // bounded(200) gives lengths 0 to 199; each byte is then drawn from the full 0 to 255
        // range.
        QByteArray bytes(int(gen.bounded(200)), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(gen.bounded(256));
        // Favour the separators the readers look for.
        for (int k = 0; k < bytes.size(); k += 7)
            bytes[k] = ";*,\n<>"[gen.bounded(6)];
        // fromUtf8 swaps invalid sequences for replacement characters, so each reader gets a valid
        // but odd QString.
        const QString text = QString::fromUtf8(bytes);
        const Header h = parse_header(text);
        // Each check states the invariant of one reader: a header never has both an error and
        // columns, and a row has either exactly 3 values or an error with none. An id list that
        // reports failure is empty, a remains line is blank, refused or has an item id, and a
        // script with an error carries no SQL.
        EXPECT_TRUE(h.error.isEmpty() || h.columns.isEmpty());
        const Row r = parse_row(text, 3);
        EXPECT_TRUE(r.error.isEmpty() ? r.values.size() == 3 : r.values.isEmpty());
        const NeedDownload n = parse_need_download(text);
        EXPECT_TRUE(n.for_sync.isEmpty() && n.for_delete.isEmpty()) << "random bytes named a reference table";
        bool ok = true;
        const QList<qint64> ids = parse_id_list(text, &ok);
        EXPECT_TRUE(ok || ids.isEmpty());
        const RemainsLine m = parse_remains_line(text);
        EXPECT_TRUE(m.blank || !m.error.isEmpty() || !m.item_id.isEmpty());
        const Script s = parse_script_line(text);
        EXPECT_TRUE(s.error.isEmpty() || s.sql.isEmpty());
    }
}

TEST(DownloadReply, ScriptLineIsVersionThenOneStatement)
{
    // The version is the text before the first ";", and the SQL is the text after it, up to the
    // next ";".
    Script s = parse_script_line("12;CREATE TABLE s_note (id integer)");
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.version, "12");
    EXPECT_EQ(s.sql, "CREATE TABLE s_note (id integer)");
    s = parse_script_line("13;UPDATE s_note SET a=1;DROP TABLE c_base");
    EXPECT_EQ(s.sql, "UPDATE s_note SET a=1") << "only the text up to the next \";\" runs";
    // A bare "0" after the version is still taken as the SQL text.
    EXPECT_EQ(parse_script_line("14;0").sql, "0");
    // Empty text, a line with no version, a version that is not a number, and the byte garbage are
    // all refused.
    for (const QString& bad : {QString(), QStringLiteral("CREATE TABLE x (id int)"),
                               QStringLiteral("v1;CREATE TABLE x (id int)"), garbage_text()}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_NE(parse_script_line(bad).error, "");
    }
    // Only the second field counts: "40;7" gives 7, while a second field that is not a number or a
    // missing second field gives -1.
    EXPECT_EQ(structure_tail_script_version("40;7"), 7);
    EXPECT_EQ(structure_tail_script_version("40;x"), -1);
    EXPECT_EQ(structure_tail_script_version("40"), -1);
}

TEST(DownloadReply, DeleteReplyIsAListOfWholeNumbers)
{
    struct Case {
        const char* reply;
        bool ok;
        QList<qint64> ids;
    };
    // Ids are split at commas, and a trailing comma and newline are allowed. "" and "empty" mean
    // no ids and still succeed. Any field that is not a whole number fails the whole reply and
    // gives an empty list, so nothing is half-deleted.
    const Case cases[] = {
        {"3,5,8", true, {3, 5, 8}},
        {"3,5,8,\n", true, {3, 5, 8}},
        {"", true, {}},
        {"empty", true, {}},
        {"7", true, {7}},
        {"3,x,8", false, {}},
        {"1 OR 1=1", false, {}},
        {"error;", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // ok starts at the opposite of the expected result, which proves the parser writes it on
        // both success and failure.
        bool ok = !c.ok;
        EXPECT_EQ(parse_id_list(c.reply, &ok), c.ids);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(DownloadReply, RemainsLineFieldsAndDefaults)
{
    struct Case {
        const char* line;
        bool blank;
        bool error;
        QString item, quantity, warehouse, parent, date, rid;
        bool has_actual;
    };
    // Six fields are needed: item, quantity, warehouse, parent, date and record id. An optional
    // seventh sets has_actual. An empty item becomes "0", and "empty" as the first field gives "0"
    // for every field. The quantity must be a number with a decimal point. The date field is not
    // checked, so "2026-12-14" passes. Fewer than six fields, a wordy quantity, a decimal comma or
    // a non-numeric item all give an error.
    const Case cases[] = {
        {"15;2.5;3;14;2026-12-14 09:00:00;77;1", false, false, "15", "2.5", "3", "14", "2026-12-14 09:00:00", "77", true},
        {";2.5;3;14;2026-12-14;77", false, false, "0", "2.5", "3", "14", "2026-12-14", "77", false},
        {"empty;;;;;", false, false, "0", "0", "0", "0", "0", "0", false},
        {"", true, false, "", "", "", "", "", "", false},
        {"15;2.5;3", false, true, "", "", "", "", "", "", false},          // cut line
        {"15;many;3;14;d;77;1", false, true, "", "", "", "", "", "", false}, // quantity not a number
        {"15;2,5;3;14;d;77;1", false, true, "", "", "", "", "", "", false},  // decimal comma
        {"x1;2;3;14;d;77;1", false, true, "", "", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const RemainsLine r = parse_remains_line(c.line);
        EXPECT_EQ(r.blank, c.blank);
        EXPECT_EQ(!r.error.isEmpty(), c.error);
        // Blank and refused lines have no fields worth comparing.
        if (c.blank || c.error)
            continue;
        EXPECT_EQ(r.item_id, c.item);
        EXPECT_EQ(r.quantity, c.quantity);
        EXPECT_EQ(r.warehouseid, c.warehouse);
        EXPECT_EQ(r.parentid, c.parent);
        EXPECT_EQ(r.date, c.date);
        EXPECT_EQ(r.record_id, c.rid);
        EXPECT_EQ(r.has_actual, c.has_actual);
    }
}

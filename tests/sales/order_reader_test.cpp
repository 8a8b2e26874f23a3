// Reading stored and deferred orders back into the order model, on both engines.
#include "order_store_fixture.h"

#include "sales/order_reader.h"

namespace {

// Builds on OrderStoreTest and runs on each engine. SetUp adds the items, unit, table and cashier
// that the headers and lines below refer to.
class OrderReaderTest : public OrderStoreTest {
protected:
    void SetUp() override
    {
        OrderStoreTest::SetUp();
        // Stops here when the base fixture skipped this engine or has already failed, because the
        // inserts need its connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Item 12 is sold by weight (weight=1) and item 20 is a combo (complex=1). Items 21 and 22
        // serve as its parts. An empty string from exec means the statement ran.
        ASSERT_EQ(exec("INSERT INTO s_items (id,name,weight,complex) VALUES (10,'Чай',0,0),(11,'Кофе',0,0),"
                       "(12,'Сыр',1,0),(20,'Комбо',0,1),(21,'Бургер',0,0),(22,'Кола',0,0)"),
                  "");
        ASSERT_EQ(exec("INSERT INTO s_units_of_measurement (id,name) VALUES (4,'кг')"), "");
        ASSERT_EQ(exec("INSERT INTO s_objects (id,name) VALUES (8,'Стол 8')"), "");
        // The cashier's name is bound by parameter, and the header test expects it back as
        // employee_name.
        ASSERT_EQ(exec("INSERT INTO s_employee (id,name) VALUES (?,?)", {cashier_id, QStringLiteral("Петрова")}), "");
    }

    // A header row in the saved (d_order) or deferred (d_order_temp) table.
    void insert_header(const QString& table, int id, const QVariantList& values = {})
    {
        // The default tail fills clientid, objectid (table 8), discountid, t_certificate_id,
        // parentid and note. A caller that passes values must give all six, in that order.
        const QVariantList v = values.isEmpty() ? QVariantList{client_id, 8, 0, 0, 0, QString()} : values;
        // paymentid 1, guestcount 3, totalsum 450 and servicepercent 10 are fixed in the SQL.
        // idout 7 and the creation time come back as header texts.
        ASSERT_EQ(exec("INSERT INTO " + table
                           + " (id,idout,creationdt,changeid,employeeid,clientid,objectid,discountid,t_certificate_id,"
                             "parentid,note,paymentid,guestcount,totalsum,servicepercent) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,3,450,10)",
                       QVariantList{id, 7, QStringLiteral("2026-12-14 09:05:00"), shift_id_, cashier_id} + v),
                  "");
    }

    // A line row: id, item, quantity, price, note, unit, parent row (0 for a top-level line).
    void insert_line(const QString& table, int id, int order_id, int item, double count, double price,
                     const QString& note = {}, int measure = 0, int parent = 0)
    {
        // sum and salesum are both count*price, while servicesum 1, discountsum 2 and printerid 3
        // are fixed. A line merged from n rows therefore reads service_sum n, discount_sum 2n and
        // division_id 3.
        ASSERT_EQ(exec("INSERT INTO " + table
                           + " (id,orderid,itemid,quantity,price,sum,servicesum,discountsum,salesum,note,measure_id,"
                             "parentid,printerid) VALUES (?,?,?,?,?,?,1,2,?,?,?,?,3)",
                       {id, order_id, item, count, price, count * price, count * price, note, measure, parent}),
                  "");
    }
};

TEST_P(OrderReaderTest, MergesRowsOfTheSameItemPriceNoteAndUnitInTheOrderTheyWereAdded)
{
    insert_header("d_order", 100);
    insert_line("t_order", 1, 100, 11, 1, 90);                     // Кофе
    insert_line("t_order", 2, 100, 10, 2, 50);                     // Чай
    // Same item, price, note and unit as row 1. It folds into row 1, which keeps pos_id 1 and
    // reaches count 1+2=3.
    insert_line("t_order", 3, 100, 11, 2, 90);                     // Кофе again: merged into row 1
    insert_line("t_order", 4, 100, 11, 1, 95);                     // another price
    insert_line("t_order", 5, 100, 11, 1, 90, "без сахара");       // another note
    insert_line("t_order", 6, 100, 12, 0.5, 300, {}, 4);           // sold by the kilogram
    insert_line("t_order", 7, 100, 12, 0.25, 300, {}, 4);
    // Matches row 2 in every key, so the tea line reads count 2+1=3 and sale 100+50=150.
    insert_line("t_order", 8, 100, 10, 1, 50, {}, 0, 0);
    // Belongs to order 101, so it must not show up among order 100's lines.
    insert_line("t_order", 9, 101, 10, 5, 50);                     // another order

    order_table_type lines;
    // The empty list means no kept lines to append. An empty returned string means the read
    // succeeded.
    ASSERT_EQ(load_order_lines(100, {}, OrderTables::saved, lines), QString());

    // Lines are expected in the order their first row was added. The cheese rows 6 and 7 fold into
    // 0.5+0.25=0.75 kg under pos_id 6.
    struct expected { int pos_id; int item_id; double count; double price; QString name; QString note; int measure; };
    // A note is appended to the name in parentheses with a trailing space, and a unit's name is
    // appended the same way.
    const QList<expected> want = {
        {1, 11, 3, 90, "Кофе", "", 0},
        {2, 10, 3, 50, "Чай", "", 0},
        {4, 11, 1, 95, "Кофе", "", 0},
        {5, 11, 1, 90, "Кофе (без сахара) ", "без сахара", 0},
        {6, 12, 0.75, 300, "Сыр (кг) ", "", 4},
    };
    ASSERT_EQ(lines.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const order_table_struct& l = lines[i];
        EXPECT_EQ(l.pos_id, want[i].pos_id);
        EXPECT_EQ(l.item_id, want[i].item_id);
        EXPECT_DOUBLE_EQ(l.count, want[i].count);
        EXPECT_DOUBLE_EQ(l.price, want[i].price);
        EXPECT_DOUBLE_EQ(l.sum, want[i].count * want[i].price);
        EXPECT_EQ(l.item_name, want[i].name);
        // prot_item_name is the bare item name, the first space-separated word of the display
        // name.
        EXPECT_EQ(l.prot_item_name, want[i].name.section(' ', 0, 0));
        EXPECT_EQ(l.note, want[i].note);
        EXPECT_EQ(l.measure_id, want[i].measure);
        // Every saved line reads division 3 (the printerid column), status 1, temp 0, temp_status
        // -1 and no combo parts.
        EXPECT_EQ(l.division_id, 3);
        EXPECT_EQ(l.status, 1);
        EXPECT_EQ(l.temp, 0);
        EXPECT_EQ(l.temp_status, -1);
        EXPECT_TRUE(l.complex_array.isEmpty());
    }
    // weight comes from the item's row in s_items: 0 for tea, 1 for cheese.
    EXPECT_EQ(lines[1].weight, 0);
    EXPECT_EQ(lines[4].weight, 1);
    // Sums of the merged rows add up too.
    EXPECT_DOUBLE_EQ(lines[1].service_sum, 2);
    // For the tea line built from rows 2 and 8: service 1+1=2, discount 2+2=4 and sale 100+50=150.
    EXPECT_DOUBLE_EQ(lines[1].discount_sum, 4);
    EXPECT_DOUBLE_EQ(lines[1].sale_sum, 150);
}

TEST_P(OrderReaderTest, ComboLineReadsWithItsCompositionAndIsNotMergedWithAnotherCombo)
{
    insert_header("d_order", 100);
    // Rows 1 and 3 are the same combo, price and note. Row 2 is a part of row 1 (parent 1) and row
    // 4 a part of row 3.
    insert_line("t_order", 1, 100, 20, 1, 300, "острый");
    insert_line("t_order", 2, 100, 21, 1, 200, {}, 0, 1);
    insert_line("t_order", 3, 100, 20, 1, 300, "острый");
    insert_line("t_order", 4, 100, 22, 1, 100, {}, 0, 3);

    order_table_type lines;
    ASSERT_EQ(load_order_lines(100, {}, OrderTables::saved, lines), QString());
    // The combo rows stay two separate lines, pos_id 1 and 3, and their parts do not become lines
    // of their own.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].pos_id, 1);
    // The display name carries the combo's part names in parentheses, followed by the line's note.
    EXPECT_EQ(lines[0].item_name, "Комбо (Бургер)  (острый) ");
    EXPECT_EQ(lines[0].prot_item_name, "Комбо");
    EXPECT_EQ(lines[0].complex, 1);
    EXPECT_DOUBLE_EQ(lines[0].count, 1);
    EXPECT_EQ(lines[1].pos_id, 3);
    EXPECT_EQ(lines[1].item_name, "Комбо (Кола)  (острый) ");
}

TEST_P(OrderReaderTest, HeaderReadsItsRowReferencesAndTexts)
{
    insert_header("d_order", 100);
    order_header_struct h;
    // Filled in beforehand so the test can see that loading the header clears it.
    h.payTypes.append({1, 100, 100});
    order_header_texts texts;
    // found tells whether the header row exists. The texts argument is optional and collects the
    // display strings.
    ASSERT_TRUE(load_order_header(100, h, OrderTables::saved, &texts).found);
    EXPECT_EQ(h.id, 100);
    EXPECT_EQ(h.client_id, client_id);
    EXPECT_EQ(h.object_id, 8);
    EXPECT_EQ(h.employee_id, cashier_id);
    EXPECT_EQ(h.payment_id, 1);
    EXPECT_EQ(h.change_id, shift_id_);
    EXPECT_EQ(h.guest_count, 3);
    EXPECT_EQ(h.service_percent, 10);
    EXPECT_DOUBLE_EQ(h.total_sum, 450);
    EXPECT_TRUE(h.payTypes.isEmpty());
    EXPECT_EQ(h.note, "");
    EXPECT_EQ(texts.id_out, 7);
    // The stored "2026-12-14 09:05:00" comes back in dd.MM.yyyy hh:mm:ss form.
    EXPECT_EQ(texts.created, "14.12.2026 09:05:00");
    EXPECT_EQ(texts.client_name, "Гость \"VIP\"");
    EXPECT_EQ(texts.table_name, "Стол 8");
    EXPECT_EQ(texts.employee_name, "Петрова");
    EXPECT_EQ(texts.payment_name, "Наличные");
    // A successful read shows the cashier no prompt.
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(OrderReaderTest, ReferenceWhoseRowIsGoneReadsAsZero)
{
    // client 999, table 77 and discount scheme 5 do not exist
    insert_header("d_order", 100, {999, 77, 5, 0, 0, QString()});
    order_header_struct h;
    order_header_texts texts;
    ASSERT_TRUE(load_order_header(100, h, OrderTables::saved, &texts).found);
    // A client or table id whose row is missing reads as 0.
    EXPECT_EQ(h.client_id, 0);
    EXPECT_EQ(h.object_id, 0);
    EXPECT_EQ(h.discount_id, 5);  // the order's own column, kept for the discount window
    // An unknown discount scheme turns on neither the position nor the sum discount.
    EXPECT_EQ(h.use_position_discount, 0);
    EXPECT_EQ(h.use_sum_discount, 0);
    // A missing table is shown as "Нет", and a missing client as an empty name.
    EXPECT_EQ(texts.table_name, "Нет");
    EXPECT_EQ(texts.client_name, "");

    // A line whose item was deleted reads with item 0, so that saving asks about it.
    insert_line("t_order", 1, 100, 555, 1, 10);
    order_table_type lines;
    ASSERT_EQ(load_order_lines(100, {}, OrderTables::saved, lines), QString());
    ASSERT_EQ(lines.size(), 1);
    // Item 555 has no row in s_items, so both the id and the name come back empty.
    EXPECT_EQ(lines[0].item_id, 0);
    EXPECT_EQ(lines[0].item_name, "");
}

TEST_P(OrderReaderTest, ParentNumberJoinsTheNote)
{
    struct row { QString note; int parent; QString want; };
    // The parent number goes after a CRLF, or stands alone when the note is empty. It is not added
    // again when the note already ends with it or equals it.
    const QList<row> rows = {
        {"у окна", 0, "у окна"},
        {"у окна", 42, "у окна\r\n42"},
        {"", 42, "42"},
        {"у окна\r\n42", 42, "у окна\r\n42"},  // read back after a save: not added twice
        {"42", 42, "42"},
    };
    int id = 100;
    for (const row& r : rows) {
        SCOPED_TRACE(r.want.toStdString());
        // The pre-increment gives each row its own order: 101, 102 and so on. The parent goes in
        // as the fifth tail value (parentid) and the note as the sixth.
        insert_header("d_order", ++id, {client_id, 8, 0, 0, r.parent, r.note});
        order_header_struct h;
        ASSERT_TRUE(load_order_header(id, h, OrderTables::saved).found);
        EXPECT_EQ(h.note, r.want);
        // parent_id keeps the raw column whatever happens to the note.
        EXPECT_EQ(h.parent_id, r.parent);
    }
}

TEST_P(OrderReaderTest, CertificateSchemeBecomesAFixedSumDiscount)
{
    // Certificate 9 has a nominal of 500.
    ASSERT_EQ(exec("INSERT INTO s_certificates (id,itemid,name,sum) VALUES (9,0,'Сертификат 500',500)"), "");
    // Scheme 3 uses certificate 9 with position discount and no sum discount of its own. Scheme 4
    // is a plain fixed sum of 120.
    ASSERT_EQ(exec("INSERT INTO s_discount (id,name,usecertificates,certificateid,useSumDiscount,sumvalue,"
                   "usePositionDiscount) VALUES (3,'Сертификат',1,9,0,0,1),(4,'Сумма',0,0,1,120,0)"),
              "");
    struct row { int discount; int certificate; int use_sum; double sum_value; int certificate_id; };
    // For scheme 3 with the certificate on the order, use_sum becomes 1 and sum_value 500, even
    // though the scheme's own useSumDiscount is 0.
    const QList<row> rows = {
        {3, 9, 1, 500, 9},  // the order carries the certificate: its nominal is the discount
        {3, 0, 0, 0, 9},    // no certificate on the order: nothing is discounted
        {4, 0, 1, 120, 0},  // a plain fixed-sum scheme
    };
    int id = 100;
    for (const row& r : rows) {
        SCOPED_TRACE(id);
        insert_header("d_order", ++id, {client_id, 8, r.discount, r.certificate, 0, QString()});
        order_header_struct h;
        ASSERT_TRUE(load_order_header(id, h, OrderTables::saved).found);
        EXPECT_EQ(h.discount_id, r.discount);
        // These two flags follow the scheme's columns: both are on only for scheme 3.
        EXPECT_EQ(h.use_certificates, r.discount == 3 ? 1 : 0);
        EXPECT_EQ(h.use_position_discount, r.discount == 3 ? 1 : 0);
        EXPECT_EQ(h.use_sum_discount, r.use_sum);
        EXPECT_DOUBLE_EQ(h.sum_value, r.sum_value);
        // certificate_id and its 500 nominal come from the scheme, even in row 2 where the order
        // carries no certificate.
        EXPECT_EQ(h.certificate_id, r.certificate_id);
        EXPECT_DOUBLE_EQ(h.certificate_sum, r.certificate_id ? 500 : 0);
        // t_certificate_id is the order's own column, read unchanged.
        EXPECT_EQ(h.t_certificate_id, r.certificate);
    }
}

TEST_P(OrderReaderTest, UnknownOrderIsFalseAndLeavesTheHeaderAlone)
{
    // Order 100 exists only in the deferred table, so reading it as saved must miss.
    insert_header("d_order_temp", 100);  // a deferred order is not a saved one
    order_header_struct h;
    h.note = QStringLiteral("прежний");
    EXPECT_FALSE(load_order_header(100, h, OrderTables::saved).found);
    // Order 555 exists in neither table.
    EXPECT_FALSE(load_order_header(555, h, OrderTables::deferred).found);
    // A miss touches nothing: the earlier note survives and id keeps its default 0.
    EXPECT_EQ(h.note, "прежний");
    EXPECT_EQ(h.id, 0);
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(OrderReaderTest, TempKindReadsTheDeferredTablesWithTheDeferredFlags)
{
    // The saved tables also hold an order 100, with other contents, so a deferred read that mixed
    // the tables would show it.
    insert_header("d_order", 100);
    insert_line("t_order", 1, 100, 10, 9, 50);
    insert_header("d_order_temp", 100, {0, 0, 0, 0, 0, QStringLiteral("отложен")});
    insert_line("t_order_temp", 1, 100, 11, 1, 90);
    insert_line("t_order_temp", 2, 100, 11, 1, 90);

    order_header_struct h;
    ASSERT_TRUE(load_order_header(100, h, OrderTables::deferred).found);
    EXPECT_EQ(h.note, "отложен");
    EXPECT_EQ(h.client_id, 0);

    order_table_type lines;
    ASSERT_EQ(load_order_lines(100, {}, OrderTables::deferred, lines), QString());
    // The two identical deferred rows fold into one line of count 2.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].item_id, 11);
    EXPECT_DOUBLE_EQ(lines[0].count, 2);
    // Deferred lines read status 0, temp 1 and temp_status 1, where saved lines read 1, 0 and -1.
    EXPECT_EQ(lines[0].status, 0);
    EXPECT_EQ(lines[0].temp, 1);
    EXPECT_EQ(lines[0].temp_status, 1);
}

TEST_P(OrderReaderTest, ADeferredComboComesWithItsPartsSoSavingItWholeKeepsThem)
{
    insert_header("d_order_temp", 100);
    insert_line("t_order_temp", 1, 100, 20, 1, 300);
    // Rows 2 and 3 are parts of combo row 1. The part note and price are checked on complex_array.
    insert_line("t_order_temp", 2, 100, 21, 1, 200, QStringLiteral("без лука"), 0, 1);
    insert_line("t_order_temp", 3, 100, 22, 1, 100, {}, 0, 1);
    insert_line("t_order_temp", 4, 100, 10, 2, 50);

    order_table_type lines;
    ASSERT_EQ(load_order_lines(100, {}, OrderTables::deferred, lines), QString());
    // Reading the deferred tables gives two lines, the combo and the tea. The parts sit in the
    // combo's complex_array rather than as lines.
    ASSERT_EQ(lines.size(), 2);
    ASSERT_EQ(lines[0].complex_array.size(), 2);
    EXPECT_EQ(lines[0].complex_array[0].item_id, 21);
    EXPECT_EQ(lines[0].complex_array[0].note, "без лука");
    // A part takes its division from its own printerid, 3.
    EXPECT_EQ(lines[0].complex_array[0].division_id, 3);
    EXPECT_EQ(lines[0].complex_array[1].item_id, 22);
    EXPECT_DOUBLE_EQ(lines[0].complex_array[1].price, 100);
    EXPECT_TRUE(lines[1].complex_array.isEmpty());

    // Billing the deferred order writes it again as a new order: the combo keeps its parts.
    order_header_struct h = new_header();
    const int id = save(h, lines);
    ASSERT_GT(id, 0);
    // Both parts are written under the new order with a non-zero parentid.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_order WHERE orderid=? and parentid<>0", {id}).toInt(), 2);

    // A saved order's combos stay as the window shows them: their parts are never written again.
    order_table_type saved;
    ASSERT_EQ(load_order_lines(id, {}, OrderTables::saved, saved), QString());
    ASSERT_EQ(saved.size(), 2);
    // Reading the same order from the saved tables gives the combo without parts, unlike the
    // deferred read above.
    EXPECT_TRUE(saved[0].complex_array.isEmpty());
}

TEST_P(OrderReaderTest, LinesToKeepFollowTheReadLinesAsNew)
{
    insert_header("d_order", 100);
    insert_line("t_order", 1, 100, 10, 1, 50);
    order_table_struct kept = line(20, 2, 300, QStringLiteral("Комбо"));
    // These flags are set so the test can see that appending the line resets them.
    kept.status = 1;
    kept.temp = 1;
    kept.temp_status = 1;
    kept.note = QStringLiteral("острый");
    kept.measure_id = 4;
    kept.complex = 1;
    kept.complex_array.append(component(21, 1, 200));

    order_table_type lines;
    // Kept lines go after the lines read from the tables.
    ASSERT_EQ(load_order_lines(100, {kept}, OrderTables::saved, lines), QString());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].item_id, 10);
    const order_table_struct& l = lines[1];
    EXPECT_EQ(l.item_id, 20);
    EXPECT_EQ(l.item_name, "Комбо");
    EXPECT_DOUBLE_EQ(l.count, 2);
    EXPECT_DOUBLE_EQ(l.price, 300);
    EXPECT_EQ(l.note, "острый");
    EXPECT_EQ(l.measure_id, 4);
    // Item, name, count, price, note, unit, division and parts stay as given, while status and
    // temp_status come back as 0.
    EXPECT_EQ(l.division_id, 2);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.temp_status, 0);
    ASSERT_EQ(l.complex_array.size(), 1);
    EXPECT_EQ(l.complex_array[0].item_id, 21);
}

TEST_P(OrderReaderTest, ReadsBackWhatTheOrderStoreSaved)
{
    order_header_struct h = new_header();
    h.note = QStringLiteral("с собой");
    // Two teas at 50 and one coffee at 90 total 50+100+90=240. On reading, the teas fold into one
    // line of count 3.
    order_table_type lines{line(10, 1, 50), line(10, 2, 50), line(11, 1, 90, QStringLiteral("Кофе"))};
    const int id = save(h, lines);
    ASSERT_GT(id, 0);

    order_header_struct read;
    order_table_type read_lines;
    ASSERT_TRUE(load_order_header(id, read, OrderTables::saved).found);
    ASSERT_EQ(load_order_lines(id, {}, OrderTables::saved, read_lines), QString());
    EXPECT_EQ(read.note, "с собой");
    EXPECT_EQ(read.client_id, client_id);
    EXPECT_DOUBLE_EQ(read.total_sum, 240);
    ASSERT_EQ(read_lines.size(), 2);
    EXPECT_DOUBLE_EQ(read_lines[0].count, 3);
    EXPECT_EQ(read_lines[1].item_name, "Кофе");
}

TEST_P(OrderReaderTest, UnreadableTablesComeBackAsTheReasonForTheWindow)
{
    insert_header("d_order", 100);
    insert_line("t_order", 1, 100, 10, 1, 50);
    // Renaming the table makes the lines query fail.
    ASSERT_EQ(exec("ALTER TABLE t_order RENAME TO t_order_old"), "");
    order_table_type lines;
    const QString lines_error = load_order_lines(100, {}, OrderTables::saved, lines);
    // The error text starts with a fixed prefix, and the output list is left empty.
    EXPECT_TRUE(lines_error.startsWith(QStringLiteral("Ошибка при загрузке позиций счета! "))) << lines_error.toStdString();
    EXPECT_TRUE(lines.isEmpty());

    // Renaming the header table makes the header read fail the same way.
    ASSERT_EQ(exec("ALTER TABLE d_order RENAME TO d_order_old"), "");
    order_header_struct h;
    const order_header_read read = load_order_header(100, h, OrderTables::saved);
    EXPECT_FALSE(read.found);
    EXPECT_TRUE(read.error.startsWith(QStringLiteral("Ошибка при загрузке шапки счета! "))) << read.error.toStdString();
    // Each of the two failures writes one log line with the shared prefix.
    EXPECT_EQ(db_test::log_lines_starting(QStringLiteral("Ошибка при загрузке")).size(), 2);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window tells the cashier";
    // Puts both tables back under their names.
    ASSERT_EQ(exec("ALTER TABLE d_order_old RENAME TO d_order"), "");
    ASSERT_EQ(exec("ALTER TABLE t_order_old RENAME TO t_order"), "");
}

// Runs every test once on SQLite and once on MySQL. EngineName names the instances.
INSTANTIATE_TEST_SUITE_P(Engines, OrderReaderTest, ::testing::Values("sqlite", "mysql"), EngineName());

}  // namespace

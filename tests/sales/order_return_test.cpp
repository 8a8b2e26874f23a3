// Returning items of a paid order found at the back office: the search's fields, the reply's
// reading (codes, short and broken replies), the choice of what comes back and the return order
// saved only with its fiscal receipt, on both engines.
#include "order_payment_fixture.h"

#include "sales/order_return.h"
#include "sales/payment_queries.h"

namespace {

// A back-office order 900, number 17, paid by type 1: 3 × 100 (sold for 250 after a fixed-sum
// discount of 50) and 1 × 40 with a note that holds the escapes.
const QString header_line =
    "900;17;2026-12-14 09:35:00;0;5;5;7;0;1;0;1;0;50;2026-12-14 10:00:00;1;5;у окна<.,> двое<enter>VIP;2;290;12;0;300;3;0";
// Fields are semicolon-separated. In a note, <.,> stands for ";" and <enter> for a CRLF, as the
// reply test reads back.
const QString tea_line = "1;900;0;2026-12-14 09:35:00;1;10;100;300;3;0;0;2;0;;0;50;250;Чай;0";
const QString cake_line = "2;900;0;2026-12-14 09:35:00;1;11;40;40;1;0;0;2;0;без<.,>крема;0;0;40;Торт;0";

// A reply is its lines joined with LF.
QString reply(const QStringList& lines) { return lines.join('\n'); }

// Builds on OrderPaymentTest. SetUp adds items 10 and 11, whose ids the reply lines use.
class OrderReturnTest : public OrderPaymentTest {
protected:
    void SetUp() override
    {
        OrderPaymentTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(exec("INSERT INTO s_items (id,name,weight,complex) VALUES (10,'Чай',0,0),(11,'Торт',0,0)"), "");
    }

    // Parses the reply, then takes off what returns already stored locally gave back. Both steps
    // must return an empty string.
    void read(return_state& state)
    {
        ASSERT_EQ(read_return_reply(reply({header_line, tea_line, cake_line}), state), "");
        ASSERT_EQ(subtract_local_returns(state), "");
    }
    // Return orders point at the source order 900 through parentid.
    int returns() { return scalar("SELECT COUNT(*) FROM d_order WHERE parentid=900").toInt(); }
};

TEST(ReturnSearch, FieldsBecomeThePostOrTheReason)
{
    const QDate day(2026, 12, 14);
    struct row { return_search search; QString error; QStringList params; };
    // With both time fields filled, the request carries date2 with the time and seconds 00. With
    // neither, it carries only date. An empty or non-numeric number fails first, and a badly sized
    // or out-of-range time field gives its own text.
    const QList<row> rows = {
        {{day, "17", "09", "35"}, "", {"date2=14.12.2026 09:35:00", "idout=17"}},
        {{day, "17", "", ""}, "", {"date=14.12.2026", "idout=17"}},
        {{day, "", "", ""}, "Введите номер чека!", {}},
        {{day, "abc", "", ""}, "Введите номер чека!", {}},
        {{day, "17", "9", "35"}, "Неправильно введены минуты!", {}},
        {{day, "17", "09", ""}, "Неправильно введены секунды!", {}},
        {{day, "17", "09", "75"}, "Неправильно введены секунды!", {}},
    };
    for (const row& r : rows) {
        QStringList params;
        EXPECT_EQ(return_search_params(r.search, params), r.error) << r.search.number.toStdString();
        EXPECT_EQ(params, r.params);
    }
    // A search is by number only when both time fields are empty.
    EXPECT_TRUE((return_search{day, "17", "", ""}).by_number_only());
    // time_field pads one digit to two and falls back to the second argument when the text is
    // longer than two. An empty text stays empty even when a fallback is given.
    EXPECT_EQ(time_field("9", ""), "09");
    EXPECT_EQ(time_field("35", ""), "35");
    EXPECT_EQ(time_field("123", "12"), "12");
    EXPECT_EQ(time_field("", "12"), "");
}

TEST(ReturnReply, CodesAndBrokenRepliesGiveTheirTextsWithoutAnOrder)
{
    const QString header_failure = "Ошибка запроса получения шапки счета!";
    struct row { QString reply; QString error; };
    // Codes 101 to 104 and no_internet map to their own texts, and a trailing line break is
    // ignored. Code 105, an empty reply, any other word and any header or line that is short or
    // holds a non-number all give the header failure text.
    const QList<row> rows = {
        {"no_internet", "Отсутствует интернет соединение"},
        {"101", "Счет с таким номером и датой не найден!"},
        {"102\n", "Ошибка выполнения запроса на возвращаемый счет!"},
        {"103", "Номер счета не получен!"},
        {"104", "Дата создания счета не получена!"},
        {"105", header_failure},
        {"", header_failure},
        {"timeout", header_failure},
        {"900;17;2026-12-14", header_failure},                                  // three fields
        {QString(header_line).replace("900;17", "abc;17"), header_failure},    // an id that is no number
        {reply({header_line, "1;900;0"}), header_failure},                      // a short line
        {reply({header_line, QString(tea_line).replace(";100;300;3;", ";x;300;3;")}), header_failure},
        {QString(header_line).replace(";0;1;0;1;0;50;", ";0;0;0;1;0;50;"),
         "Данный счет был оплачен смешанным типом оплаты... Возврат невозможен."},
    };
    for (const row& r : rows) {
        return_state state;
        EXPECT_EQ(read_return_reply(r.reply, state), r.error) << r.reply.toStdString();
    }
}

TEST(ReturnReply, HeaderAndLinesFillTheSourceAndTheReturnHeader)
{
    // The return header takes its employee from app_state.
    app_state.employee_id = 5;
    return_state state;
    // A trailing empty line is ignored.
    ASSERT_EQ(read_return_reply(reply({header_line, tea_line, cake_line, ""}), state), "");
    EXPECT_EQ(state.source_header.id, 900);
    EXPECT_EQ(state.visible_id, 17);
    // The note gets a prefix, and its escapes become ";" and CRLF.
    EXPECT_EQ(state.note, "Примечание: у окна; двое\r\nVIP");
    EXPECT_EQ(state.source_header.client_id, 7);
    EXPECT_EQ(state.source_header.guest_count, 2);
    ASSERT_EQ(state.source.size(), 2);
    EXPECT_EQ(state.source[0].pos_id, 1);
    EXPECT_EQ(state.source[1].pos_id, 2);
    EXPECT_EQ(state.source[1].note, "без;крема");
    EXPECT_EQ(state.source[1].item_name, "Торт");
    // 250 for the tea plus 40 for the cake, both sale sums.
    EXPECT_DOUBLE_EQ(state.source_total, 290);
    // The return header is new (id 0), points at source 900 and copies the payment type.
    EXPECT_EQ(state.return_header.id, 0);
    EXPECT_EQ(state.return_header.parent_id, 900);
    EXPECT_EQ(state.return_header.payment_id, 1);
    EXPECT_EQ(state.return_header.employee_id, 5);
}

TEST(ReturnChoice, TwoOfThreeAndBackRefundingTheirShareOfWhatWasPaid)
{
    return_state state;
    ASSERT_EQ(read_return_reply(reply({header_line, tea_line, cake_line}), state), "");
    const QString too_many = "Возвратное количество должно быть больше нуля и не должно быть больше количества товара!";
    // The count must be above zero and no more than the 3 left on the line.
    EXPECT_EQ(return_take(state, 0, 4), too_many);
    EXPECT_EQ(return_take(state, 0, 0), too_many);
    // Taking 2 teas leaves 1 on the source line and adds one returned line.
    ASSERT_EQ(return_take(state, 0, 2), "");
    EXPECT_DOUBLE_EQ(state.source[0].count, 1);
    ASSERT_EQ(state.returned.size(), 1);
    const order_table_struct& back = state.returned[0];
    EXPECT_DOUBLE_EQ(back.count, -2);
    EXPECT_DOUBLE_EQ(back.price, 100);
    EXPECT_DOUBLE_EQ(back.sale_sum, -166.67);  // 2/3 of the 250 paid, not 0 nor 200
    // The discount share is also 2/3: 2/3 of 50 is 33.33, negative on the return.
    EXPECT_DOUBLE_EQ(back.discount_sum, -33.33);
    EXPECT_EQ(back.source_return_table_pos_id, 1);
    EXPECT_EQ(back.printed, -1);
    EXPECT_DOUBLE_EQ(state.return_header.total_sum, -166.67);
    // 290 less the 166.67 refunded leaves 123.33.
    EXPECT_DOUBLE_EQ(state.source_total, 123.33);
    // An index with no returned line is refused.
    EXPECT_EQ(return_give_back(state, 3), "Возвратное количество должно быть больше нуля!");
    // Giving the line back restores the count of 3 and the total of 290.
    ASSERT_EQ(return_give_back(state, 0), "");
    EXPECT_DOUBLE_EQ(state.source[0].count, 3);
    EXPECT_TRUE(state.returned.isEmpty());
    EXPECT_DOUBLE_EQ(state.source_total, 290);
    ASSERT_EQ(return_take(state, 1, 1), "");
    // The cake's single item is already taken, so a second take of that line is refused with
    // another text.
    EXPECT_EQ(return_take(state, 1, 1), "Нельзя сделать возврат по данной позиции!");
}

TEST_P(OrderReturnTest, ReturnIsSavedPaidWithItsReceiptAndASecondOneGetsWhatIsLeft)
{
    return_state state;
    read(state);
    // Saving before anything is taken is refused as an empty bill.
    EXPECT_EQ(save_return(state, "14.12.2026 09:35").error, "Нельзя оплатить пустой счет!");
    ASSERT_EQ(return_take(state, 0, 2), "");
    const order_write saved = save_return(state, "14.12.2026 09:35");
    ASSERT_GT(saved.id, 0) << saved.error.toStdString();
    // The fiscal stub records exactly one return receipt, naming the saved id and its link.
    EXPECT_EQ(fiscal_.printed, QStringList{QStringLiteral("%1 return %2").arg(saved.id).arg(order_link(saved.id, db()))});
    // The return is stored closed, with parent 900, payment type 1 and the negative refund as its
    // total.
    EXPECT_EQ(scalar("SELECT closed FROM d_order WHERE id=?", {saved.id}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT parentid FROM d_order WHERE id=?", {saved.id}).toInt(), 900);
    EXPECT_EQ(scalar("SELECT paymentid FROM d_order WHERE id=?", {saved.id}).toInt(), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT totalsum FROM d_order WHERE id=?", {saved.id}).toDouble(), -166.67);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(quantity) FROM t_order WHERE orderid=?", {saved.id}).toDouble(), -2);
    EXPECT_EQ(store().check_sum(saved.id), "");
    // Saving also writes a message row for the return.
    EXPECT_TRUE(scalar("SELECT msg FROM z_manage_msg").toString().startsWith("Возврат счета № 1 за дату: 14.12.2026 09:35;"));

    // The same order found again: one tea is left to return.
    return_state again;
    // Reading again takes off the stored return: tea 3-2=1, while the cake keeps its 1.
    read(again);
    EXPECT_DOUBLE_EQ(again.source[0].count, 1);
    EXPECT_DOUBLE_EQ(again.source[1].count, 1);
    EXPECT_EQ(return_take(again, 0, 2), "Возвратное количество должно быть больше нуля и не должно быть больше количества товара!");
    EXPECT_EQ(return_take(again, 0, 1), "");
}

TEST_P(OrderReturnTest, FiscalRefusalLeavesNoReturnOrder)
{
    return_state state;
    read(state);
    ASSERT_EQ(return_take(state, 1, 1), "");
    // The stub answers with an error text instead of "ok".
    fiscal_.print_answer = "Нет бумаги!";
    const order_write refused = save_return(state, "14.12.2026");
    // A refused receipt leaves no return order, no lines and no open transaction, and its text is
    // the error returned.
    EXPECT_EQ(refused.id, 0);
    EXPECT_EQ(refused.error, "Нет бумаги!");
    EXPECT_EQ(returns(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_order").toInt(), 0);
    EXPECT_FALSE(in_transaction());
    // The cashier's choice is kept for another try.
    ASSERT_EQ(state.returned.size(), 1);
    // With "ok" answered, the same unchanged state saves.
    fiscal_.print_answer = "ok";
    EXPECT_GT(save_return(state, "14.12.2026").id, 0);
    EXPECT_EQ(returns(), 1);
}

}  // namespace

// Runs the return tests on SQLite and on MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, OrderReturnTest, ::testing::Values("sqlite", "mysql"), EngineName());

/*
 * Tests the scanning path of the sales window. Scanned text is split into a scale label (weight or
 * piece prefix, item code, quantity) or taken as a plain barcode or item code. item_bar_code turns
 * it into an order line, or into a refusal with its message and sound, on the parameterised
 * MenuTest fixture. Questions to the cashier go through found_item_questions: ScriptedCashier
 * answers them from queued texts and answers and records what was asked, while choosing() only
 * picks rows. check_stock is tested on its own for the wording of its refusals and questions.
 */
#include "menu_fixture.h"

#include "core/program_log.h"
#include "sales/barcode.h"
#include "sales/stock.h"

using namespace menu_fixture;

namespace {

// Twelve digits and their check digit.
QString ean13(const QString& first12) { return first12 + QString::number(ean13_check_digit(first12)); }

// Default chooser for cases that must never show a choice; its -1 is the same "nothing chosen"
// that cancels a lookup.
int never_choose(const QStringList&, const QList<double>&)
{
    ADD_FAILURE() << "no choice expected";
    return -1;
}

// The questions of a scan answered from a script, as the sales window would ask them: the keypad
// gives the typed texts in turn, the yes/no questions the answers in turn; what was asked is kept.
// Nothing left to answer: the keypad is cancelled ("0") and the answer is "Нет".
struct ScriptedCashier {
    // Queue of keypad texts, taken front first, one per quantity request.
    QStringList typed;
    QList<bool> answers;
    QStringList asked;  // "keypad", "keypad (fraction)" or the question's text
    // Any choice dialog the script does not expect fails the test through never_choose.
    row_chooser choose = never_choose;

    found_item_questions questions()
    {
        found_item_questions q;
        // The weighed flag decides which keypad label is recorded, so tests can tell a fractional
        // keypad from a whole-number one. An empty queue returns "0", the keypad's cancel.
        q.quantity = [this](bool weighed) {
            asked << (weighed ? QStringLiteral("keypad (fraction)") : QStringLiteral("keypad"));
            return typed.isEmpty() ? QStringLiteral("0") : typed.takeFirst();
        };
        q.yes_no = [this](const QString& question) {
            asked << question;
            // Once the answers run out this returns false without touching the list, so an
            // unexpected question reads as "Нет".
            return !answers.isEmpty() && answers.takeFirst();
        };
        q.choose = choose;
        return q;
    }
    // True only when every scripted text and answer was used, which catches a question the test
    // expected but item_bar_code never asked.
    bool all_answers_used() const { return typed.isEmpty() && answers.isEmpty(); }
};

// Questions that only choose: the keypad is cancelled and every yes/no is "Нет".
found_item_questions choosing(row_chooser choose)
{
    // The quantity and yes_no callbacks stay unset, so any keypad or yes/no question falls back to
    // cancel or "Нет".
    found_item_questions q;
    q.choose = std::move(choose);
    return q;
}

}  // namespace

TEST(ScaleLabel, CheckDigitOfKnownCodes)
{
    // EAN-13 rule: in 400638133393 the digits in odd places sum to 20 and those in even places to
    // 23, so 20 + 3×23 = 89, and the digit that brings the total to 90 is 1.
    EXPECT_EQ(ean13_check_digit("400638133393"), 1);
    EXPECT_EQ(ean13_check_digit("487000123456"), 0);
    EXPECT_EQ(ean13_check_digit("220000000000"), 2);
    EXPECT_EQ(ean13_check_digit("221234500450"), 8);
    // Eleven digits, or a non-digit among twelve, give -1 instead of a digit.
    EXPECT_EQ(ean13_check_digit("40063813339"), -1);
    EXPECT_EQ(ean13_check_digit("40063813339x"), -1);
}

TEST(ScaleLabel, PrefixesCodesQuantitiesAndRefusals)
{
    // Labels are 13 characters: a two-digit prefix, five code digits with leading zeros dropped,
    // five quantity digits and the check digit. In 221234500450x the prefix 22 means weight, the
    // code is 12345 and 00450 is 450 thousandths, 0.450. Under prefix 21 the same digits count 450
    // pieces.
    const struct {
        QString text;
        scale_label_kind kind;
        QString code;
        double quantity;
        QString error_part;  // empty: readable
    } cases[] = {
        {ean13("221234500450"), scale_label_kind::weight, "12345", 0.450, ""},
        {ean13("211234500450"), scale_label_kind::piece, "12345", 450, ""},
        {ean13("220004501250"), scale_label_kind::weight, "45", 1.250, ""},
        {ean13("211234500001"), scale_label_kind::piece, "12345", 1, ""},
        {ean13("487000123456"), scale_label_kind::none, "", 0, ""},   // neither prefix: a barcode
        {"22123450045", scale_label_kind::none, "", 0, ""},            // not 13 characters
        {"2212345004509", scale_label_kind::weight, "", 0, "контрольная цифра"},
        {"22123A5004506", scale_label_kind::weight, "", 0, "только цифры"},
        {ean13("221234500000"), scale_label_kind::weight, "", 0, "нулевое количество"},
    };
    for (const auto& c : cases) {
        // The weight prefix is passed first and the piece prefix second.
        const scale_label l = parse_scale_label(c.text, "22", "21");
        EXPECT_EQ(l.kind, c.kind) << c.text.toStdString();
        // Refused labels still report the kind their prefix gave; only the wording of the error is
        // checked.
        if (c.error_part.isEmpty()) {
            EXPECT_EQ(l.error, QString()) << c.text.toStdString();
            EXPECT_EQ(l.item_code, c.code) << c.text.toStdString();
            EXPECT_DOUBLE_EQ(l.quantity, c.quantity) << c.text.toStdString();
        } else {
            EXPECT_TRUE(l.error.contains(c.error_part)) << l.error.toStdString();
        }
    }
    // Other prefixes configured at the workplace.
    EXPECT_EQ(parse_scale_label(ean13("231234500450"), "23", "24").kind, scale_label_kind::weight);
    // "22" is a weight prefix only when the workplace configures it; otherwise the code is an
    // ordinary barcode.
    EXPECT_EQ(parse_scale_label(ean13("221234500450"), "23", "24").kind, scale_label_kind::none);
}

TEST(ScaleLabel, SpecialCharacters)
{
    // Each of these characters is enough on its own: backslash, slash, !, @, #, $, %, ^, & and *.
    for (const char* s : {"12\\3", "1/2", "a!", "@1", "#", "$5", "%", "^", "&", "*9"})
        EXPECT_TRUE(has_barcode_special_chars(QString::fromLatin1(s))) << s;
    EXPECT_FALSE(has_barcode_special_chars("4870001234562"));
    // Letters, the dash and the dot are not special.
    EXPECT_FALSE(has_barcode_special_chars("AB-12.5"));
}

TEST_P(MenuTest, BarcodeFieldAddsTheRightItemAndQuantityOrRefusesWithAMessage)
{
    // search_by_plu = 1 makes a label's code be matched as a PLU. That is why the label with code
    // 45 finds the lamb only in that case.
    const struct {
        QString text;
        lookup_kind kind;
        int search_by_plu;
        int item;          // 0: refused
        double count;
        QString message;   // the refusal shown
    } cases[] = {
        {ean13("221234500450"), lookup_kind::barcode, 0, lamb, 0.450, ""},
        {ean13("211234600003"), lookup_kind::barcode, 0, 0, 0, "Товар находится в стоп-листе!"},
        {ean13("211234500002"), lookup_kind::barcode, 0, lamb, 2, ""},
        {ean13("220004501000"), lookup_kind::barcode, 1, lamb, 1.0, ""},  // PLU 45
        {ean13("220004501000"), lookup_kind::barcode, 0, 0, 0, "\"45\" - товар НЕ найден!"},
        {ean13("229999900450"), lookup_kind::barcode, 0, 0, 0, "\"99999\" - товар НЕ найден!"},
        {"2212345004509", lookup_kind::barcode, 0, 0, 0,
         "Неверная контрольная цифра в штрих-коде \"2212345004509\" (должна быть 8)! Отсканируйте этикетку ещё раз."},
        {"4870001234562", lookup_kind::barcode, 0, tea, 1, ""},    // neither prefix: main barcode
        {"2000000000015", lookup_kind::barcode, 0, apricot, 1, ""},  // extra barcode of the item
        {"7", lookup_kind::code, 0, apricot, 1, ""},
        {"999", lookup_kind::code, 0, 0, 0, "\"999\" - товар НЕ найден!"},  // deleted
        {"48700#1234562", lookup_kind::barcode, 0, 0, 0,
         "В штрихкоде \"48700#1234562\", присутствуют специальные символы! Проверьте правильность штрих-кода!"},
    };
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        menu_context cx = ctx();
        cx.search_by_plu = c.search_by_plu;
        const found_line found = item_bar_code(cx, c.text, c.kind, {}, choosing(never_choose));
        // item_bar_code shows no message itself; it hands the refusal back in found.error for the
        // window to show.
        EXPECT_TRUE(prompts.messages().isEmpty()) << "the window shows the refusal";
        if (c.item == 0) {
            EXPECT_FALSE(found.line) << c.text.toStdString();
            EXPECT_EQ(found.error, c.message) << c.text.toStdString();
            // A lookup that failed sounds the error; a refused item the warning.
            EXPECT_EQ(found.sound, c.message == QStringLiteral("Товар находится в стоп-листе!") ? sound_warning : sound_error)
                << c.text.toStdString();
            continue;
        }
        const auto& line = found.line;
        ASSERT_TRUE(line) << c.text.toStdString() << " " << found.error.toStdString();
        EXPECT_EQ(line->item_id, c.item) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(line->count, c.count) << c.text.toStdString();
        EXPECT_EQ(found.error, QString());
    }
}

TEST_P(MenuTest, ScannedLineCarriesTheItemPriceStockAndTheEarliestPriceOfTheOrdersType)
{
    ScriptedPrompts prompts;
    found_item_rules rules;
    // With an order price type set, the line's price comes from that type, 2300 here, and not from
    // the card.
    rules.type_price_id = wholesale;
    const auto line = item_bar_code(ctx(), ean13("221234500450"), lookup_kind::barcode, rules, choosing(never_choose)).line;
    ASSERT_TRUE(line);
    EXPECT_EQ(line->item_name, QStringLiteral("Шашлык из баранины"));
    EXPECT_EQ(line->prot_item_name, line->item_name);
    EXPECT_EQ(line->pos_id, lamb);
    EXPECT_EQ(line->division_id, 2);
    // weight 1 marks the lamb as a weighed item, the same flag that later gives it a fractional
    // keypad.
    EXPECT_EQ(line->weight, 1);
    EXPECT_EQ(line->price, 2300);
    EXPECT_EQ(line->remain_count, 3.5);
    EXPECT_EQ(line->status, 0);
}

TEST_P(MenuTest, ScannedItemOfAMenuTakesTheMenuPrice)
{
    ScriptedPrompts prompts;
    // With a menu in the context, lookups stay inside that menu: code 200 gives menu position 101
    // at the menu's price, and code 300 is not found.
    const auto line = item_bar_code(ctx(menu), "200", lookup_kind::code, {}, choosing(never_choose)).line;
    ASSERT_TRUE(line);
    EXPECT_EQ(line->pos_id, 101);
    EXPECT_EQ(line->price, 1600);
    EXPECT_FALSE(item_bar_code(ctx(menu), "300", lookup_kind::code, {}, choosing(never_choose)).line);  // not in this menu
}

TEST_P(MenuTest, ScannedQuantityBeyondTheStockIsRefusedOrAsked)
{
    const QString label = ean13("221234500450");  // 0.450 of 3.5 in stock
    const QString too_much = ean13("221234504500");  // 4.5
    found_item_rules rules;
    // warn_about_remains turns a quantity above stock into a yes/no question; 0.450 of 3.5 stays
    // below the stock and asks nothing.
    rules.warn_about_remains = 1;
    {
        ScriptedCashier cashier;
        EXPECT_TRUE(item_bar_code(ctx(), label, lookup_kind::barcode, rules, cashier.questions()).line);
        EXPECT_TRUE(cashier.asked.isEmpty());
    }
    {
        ScriptedCashier cashier;
        cashier.answers = {false};
        // 4.5 is above the 3.5 in stock, so the cashier is asked; "Нет" gives no line and no
        // error.
        const found_line found = item_bar_code(ctx(), too_much, lookup_kind::barcode, rules, cashier.questions());
        EXPECT_FALSE(found.line);
        EXPECT_EQ(found.error, QString()) << "the cashier said no: nothing to tell";
        EXPECT_EQ(cashier.asked,
                  QStringList{"Шашлык из баранины выбрали (4.5) больше чем есть на складе (3.5) ... Хотите продолжить?"});
    }
    {
        ScriptedCashier cashier;
        cashier.answers = {true};
        EXPECT_TRUE(item_bar_code(ctx(), too_much, lookup_kind::barcode, rules, cashier.questions()).line);
        EXPECT_TRUE(cashier.all_answers_used());
    }
    {
        ScriptedCashier cashier;
        // rules still has warn_about_remains set from the blocks above. The ban on negative
        // remains wins: a warning refusal, with no question asked.
        rules.not_allow_negative_remains_sale = 1;
        const found_line found = item_bar_code(ctx(), too_much, lookup_kind::barcode, rules, cashier.questions());
        EXPECT_FALSE(found.line);
        EXPECT_EQ(found.error, QStringLiteral("Шашлык из баранины нехватает на складе!"));
        EXPECT_EQ(found.sound, sound_warning);
        EXPECT_TRUE(cashier.asked.isEmpty());
    }
}

TEST_P(MenuTest, ScannedItemAsksTheQuantityWhenWeighedOrWhenTheWorkplaceAsks)
{
    // The main barcode of the weighed shashlik (not a scale label): the quantity is asked.
    ASSERT_EQ(exec("UPDATE s_items SET mainShtrih='4600000000011' WHERE id=?", {lamb}), QString());
    // The quantity is asked when the item is weighed (askCount 0, fractional keypad) or when
    // askCount is 1 (whole-number keypad). A decimal comma is read ("0,75" gives 0.75). A cancel
    // or a value above a million gives no line. Unreadable text falls back to 1.
    const struct {
        int askCount;
        const char* code;
        const char* typed;  // nullptr: not asked
        std::optional<double> count;
    } cases[] = {
        {0, "4600000000011", "0,75", 0.75},
        {0, "4600000000011", "0", std::nullopt},         // cancelled: the keypad gives back "0"
        {0, "4600000000011", "2000000", std::nullopt},   // above a million
        {0, "4600000000011", "abc", 1.0},
        {1, "4870001234562", "3", 3.0},
        {0, "4870001234562", nullptr, 1.0},
    };
    for (const auto& c : cases) {
        ScriptedCashier cashier;
        if (c.typed)
            cashier.typed << QString::fromUtf8(c.typed);
        found_item_rules rules;
        rules.askCount = c.askCount;
        const found_line found = item_bar_code(ctx(), c.code, lookup_kind::barcode, rules, cashier.questions());
        const auto& line = found.line;
        // The line exists exactly when the case expects a count.
        ASSERT_EQ(line.has_value(), c.count.has_value()) << c.code << " " << (c.typed ? c.typed : "");
        if (line) {
            EXPECT_DOUBLE_EQ(line->count, *c.count);
        }
        EXPECT_EQ(found.error, QString());
        EXPECT_TRUE(cashier.all_answers_used());
        if (c.typed) {
            // The shashlik is weighed: its keypad takes a fraction.
            EXPECT_EQ(cashier.asked, QStringList{QString::fromLatin1(c.askCount == 1 ? "keypad" : "keypad (fraction)")});
        } else {
            EXPECT_TRUE(cashier.asked.isEmpty());
        }
    }
}

TEST_P(MenuTest, SeveralItemsOfOneBarcodeAndSeveralPriceTypesAreChosenByTheCashier)
{
    // The kumys gets the tea's main barcode, so one scan matches two items and the chooser must be
    // asked.
    ASSERT_EQ(exec("UPDATE s_items SET mainShtrih='4870001234562' WHERE id=?", {kumys}), QString());
    ScriptedPrompts prompts;
    QStringList offered;
    auto choose_last = [&](const QStringList& names, const QList<double>&) {
        offered << names;
        return int(names.size()) - 1;
    };
    auto choose_tea = [&](const QStringList& names, const QList<double>&) {
        offered << names;
        return int(names.indexOf(QStringLiteral("Чай зелёный")));
    };
    const auto line = item_bar_code(ctx(), "4870001234562", lookup_kind::barcode, {}, choosing(choose_tea)).line;
    ASSERT_TRUE(line);
    // Sorted because only the set of offered names is checked, not their order.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"Чай зелёный", "Қымыз"}));
    EXPECT_EQ(line->item_id, tea);
    EXPECT_EQ(line->price, 300);
    // A chooser returning -1 cancels: no line is made.
    EXPECT_FALSE(item_bar_code(ctx(), "4870001234562", lookup_kind::barcode, {},
                               choosing([](const QStringList&, const QList<double>&) { return -1; }))
                     .line);

    found_item_rules rules;
    // choose_price_type_front makes the cashier pick a price; the card row "[Карточка товара]"
    // comes first, and choose_last takes the last price type row.
    rules.choose_price_type_front = 1;
    offered.clear();
    const auto typed = item_bar_code(ctx(), ean13("221234500450"), lookup_kind::barcode, rules, choosing(choose_last)).line;
    ASSERT_TRUE(typed);
    EXPECT_EQ(offered.first(), QStringLiteral("[Карточка товара]"));
    EXPECT_EQ(typed->price, 2000);  // the last price type row offered
    // Only the card price: no dialog.
    EXPECT_TRUE(item_bar_code(ctx(), "200", lookup_kind::code, rules, choosing(never_choose)).line);
}

TEST(StockCheck, OnlyAWatchedNonServiceBeyondItsStockIsStopped)
{
    // Read from the cases: a zero first rule field turns the check off; the second field picks a
    // refusal (1) or a question (0). Services and quantities equal to the stock always pass. The
    // menu style quotes the name and, in refusals, adds where the ban is switched off. Negative
    // stock is printed as it stands.
    const struct {
        stock_rules rules;
        double quantity;
        double stock;
        int isservice;
        stock_message_style style;
        QString refusal;   // empty: not refused
        QString question;  // empty: nothing to ask
    } cases[] = {
        {{0, 1}, 5, 1, 0, stock_message_style::plain, "", ""},
        {{1, 1}, 5, 1, 1, stock_message_style::plain, "", ""},
        {{1, 1}, 1, 1, 0, stock_message_style::plain, "", ""},
        {{1, 1}, 2, 1, 0, stock_message_style::plain, "Плов нехватает на складе!", ""},
        {{1, 1}, 2, 1, 0, stock_message_style::menu,
         "\"Плов\" нехватает на складе! Функцию запрета продажи можно выключить в управленческой части системы, в торговой точке!", ""},
        {{1, 0}, 2.5, -1, 0, stock_message_style::menu, "",
         "\"Плов\" выбрали (2.5) больше чем есть на складе (-1) ... Хотите продолжить?"},
        {{1, 0}, 2, 1, 0, stock_message_style::plain, "", "Плов выбрали (2) больше чем есть на складе (1) ... Хотите продолжить?"},
    };
    for (const auto& c : cases) {
        const stock_verdict verdict = check_stock(QStringLiteral("Плов"), c.quantity, c.stock, c.isservice, c.rules, c.style);
        EXPECT_EQ(verdict.refusal, c.refusal);
        EXPECT_EQ(verdict.question, c.question);
    }
}

#include "menu_fixture.h"

#include "core/program_log.h"
#include "sales/barcode.h"
#include "sales/stock.h"

using namespace menu_fixture;

namespace {

// Twelve digits and their check digit.
QString ean13(const QString& first12) { return first12 + QString::number(ean13_check_digit(first12)); }

int never_choose(const QStringList&, const QList<double>&)
{
    ADD_FAILURE() << "no choice expected";
    return -1;
}

}  // namespace

TEST(ScaleLabel, CheckDigitOfKnownCodes)
{
    EXPECT_EQ(ean13_check_digit("400638133393"), 1);
    EXPECT_EQ(ean13_check_digit("487000123456"), 0);
    EXPECT_EQ(ean13_check_digit("220000000000"), 2);
    EXPECT_EQ(ean13_check_digit("221234500450"), 8);
    EXPECT_EQ(ean13_check_digit("40063813339"), -1);
    EXPECT_EQ(ean13_check_digit("40063813339x"), -1);
}

TEST(ScaleLabel, PrefixesCodesQuantitiesAndRefusals)
{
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
        const scale_label l = parse_scale_label(c.text, "22", "21");
        EXPECT_EQ(l.kind, c.kind) << c.text.toStdString();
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
    EXPECT_EQ(parse_scale_label(ean13("221234500450"), "23", "24").kind, scale_label_kind::none);
}

TEST(ScaleLabel, SpecialCharacters)
{
    for (const char* s : {"12\\3", "1/2", "a!", "@1", "#", "$5", "%", "^", "&", "*9"})
        EXPECT_TRUE(has_barcode_special_chars(QString::fromLatin1(s))) << s;
    EXPECT_FALSE(has_barcode_special_chars("4870001234562"));
    EXPECT_FALSE(has_barcode_special_chars("AB-12.5"));
}

TEST_P(MenuTest, BarcodeFieldAddsTheRightItemAndQuantityOrRefusesWithAMessage)
{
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
        const auto line = item_bar_code(cx, c.text, c.kind, {}, never_choose);
        if (c.item == 0) {
            EXPECT_FALSE(line) << c.text.toStdString();
            EXPECT_EQ(prompts.messages(), QStringList{c.message}) << c.text.toStdString();
            continue;
        }
        ASSERT_TRUE(line) << c.text.toStdString() << " " << prompts.messages().join("|").toStdString();
        EXPECT_EQ(line->item_id, c.item) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(line->count, c.count) << c.text.toStdString();
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("|").toStdString();
    }
}

TEST_P(MenuTest, ScannedLineCarriesTheItemPriceStockAndTheEarliestPriceOfTheOrdersType)
{
    ScriptedPrompts prompts;
    found_item_rules rules;
    rules.type_price_id = wholesale;
    const auto line = item_bar_code(ctx(), ean13("221234500450"), lookup_kind::barcode, rules, never_choose);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->item_name, QStringLiteral("Шашлык из баранины"));
    EXPECT_EQ(line->prot_item_name, line->item_name);
    EXPECT_EQ(line->pos_id, lamb);
    EXPECT_EQ(line->division_id, 2);
    EXPECT_EQ(line->weight, 1);
    EXPECT_EQ(line->price, 2300);
    EXPECT_EQ(line->remain_count, 3.5);
    EXPECT_EQ(line->status, 0);
}

TEST_P(MenuTest, ScannedItemOfAMenuTakesTheMenuPrice)
{
    ScriptedPrompts prompts;
    const auto line = item_bar_code(ctx(menu), "200", lookup_kind::code, {}, never_choose);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->pos_id, 101);
    EXPECT_EQ(line->price, 1600);
    EXPECT_FALSE(item_bar_code(ctx(menu), "300", lookup_kind::code, {}, never_choose));  // not in this menu
}

TEST_P(MenuTest, ScannedQuantityBeyondTheStockIsRefusedOrAsked)
{
    const QString label = ean13("221234500450");  // 0.450 of 3.5 in stock
    const QString too_much = ean13("221234504500");  // 4.5
    found_item_rules rules;
    rules.warn_about_remains = 1;
    {
        ScriptedPrompts prompts;
        EXPECT_TRUE(item_bar_code(ctx(), label, lookup_kind::barcode, rules, never_choose));
        EXPECT_TRUE(prompts.shown().empty());
    }
    {
        ScriptedPrompts prompts;
        prompts.answer_no();
        EXPECT_FALSE(item_bar_code(ctx(), too_much, lookup_kind::barcode, rules, never_choose));
        EXPECT_EQ(prompts.messages(),
                  QStringList{"Шашлык из баранины выбрали (4.5) больше чем есть на складе (3.5) ... Хотите продолжить?"});
    }
    {
        ScriptedPrompts prompts;
        prompts.answer_yes();
        EXPECT_TRUE(item_bar_code(ctx(), too_much, lookup_kind::barcode, rules, never_choose));
    }
    {
        ScriptedPrompts prompts;
        rules.not_allow_negative_remains_sale = 1;
        EXPECT_FALSE(item_bar_code(ctx(), too_much, lookup_kind::barcode, rules, never_choose));
        EXPECT_EQ(prompts.messages(), QStringList{"Шашлык из баранины нехватает на складе!"});
    }
}

TEST_P(MenuTest, ScannedItemAsksTheQuantityWhenWeighedOrWhenTheWorkplaceAsks)
{
    // The main barcode of the weighed shashlik (not a scale label): the quantity is asked.
    ASSERT_EQ(exec("UPDATE s_items SET mainShtrih='4600000000011' WHERE id=?", {lamb}), QString());
    const struct {
        int askCount;
        const char* code;
        const char* typed;  // nullptr: not asked
        std::optional<double> count;
    } cases[] = {
        {0, "4600000000011", "0,75", 0.75},
        {0, "4600000000011", "<cancel>", std::nullopt},  // the keypad gives back "0"
        {0, "4600000000011", "2000000", std::nullopt},   // above a million
        {0, "4600000000011", "abc", 1.0},
        {1, "4870001234562", "3", 3.0},
        {0, "4870001234562", nullptr, 1.0},
    };
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        if (c.typed)
            prompts.type(QString::fromUtf8(c.typed));
        found_item_rules rules;
        rules.askCount = c.askCount;
        const auto line = item_bar_code(ctx(), c.code, lookup_kind::barcode, rules, never_choose);
        ASSERT_EQ(line.has_value(), c.count.has_value()) << c.code << " " << (c.typed ? c.typed : "");
        if (line) {
            EXPECT_DOUBLE_EQ(line->count, *c.count);
        }
        EXPECT_TRUE(prompts.all_answers_used());
        if (c.typed) {
            ASSERT_FALSE(prompts.shown().empty());
            EXPECT_EQ(prompts.shown().front().text, QStringLiteral("Введите количество"));
        }
    }
}

TEST_P(MenuTest, SeveralItemsOfOneBarcodeAndSeveralPriceTypesAreChosenByTheCashier)
{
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
    const auto line = item_bar_code(ctx(), "4870001234562", lookup_kind::barcode, {}, choose_tea);
    ASSERT_TRUE(line);
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"Чай зелёный", "Қымыз"}));
    EXPECT_EQ(line->item_id, tea);
    EXPECT_EQ(line->price, 300);
    EXPECT_FALSE(item_bar_code(ctx(), "4870001234562", lookup_kind::barcode, {},
                               [](const QStringList&, const QList<double>&) { return -1; }));

    found_item_rules rules;
    rules.choose_price_type_front = 1;
    offered.clear();
    const auto typed = item_bar_code(ctx(), ean13("221234500450"), lookup_kind::barcode, rules, choose_last);
    ASSERT_TRUE(typed);
    EXPECT_EQ(offered.first(), QStringLiteral("[Карточка товара]"));
    EXPECT_EQ(typed->price, 2000);  // the last price type row offered
    // Only the card price: no dialog.
    EXPECT_TRUE(item_bar_code(ctx(), "200", lookup_kind::code, rules, never_choose));
}

TEST(StockCheck, OnlyAWatchedNonServiceBeyondItsStockIsStopped)
{
    const struct {
        stock_rules rules;
        double quantity;
        double stock;
        int isservice;
        stock_message_style style;
        const char* answer;  // nullptr: nothing asked
        bool allowed;
        QString message;
    } cases[] = {
        {{0, 1}, 5, 1, 0, stock_message_style::plain, nullptr, true, ""},
        {{1, 1}, 5, 1, 1, stock_message_style::plain, nullptr, true, ""},
        {{1, 1}, 1, 1, 0, stock_message_style::plain, nullptr, true, ""},
        {{1, 1}, 2, 1, 0, stock_message_style::plain, nullptr, false, "Плов нехватает на складе!"},
        {{1, 1}, 2, 1, 0, stock_message_style::menu, nullptr, false,
         "\"Плов\" нехватает на складе! Функцию запрета продажи можно выключить в управленческой части системы, в торговой точке!"},
        {{1, 0}, 2.5, -1, 0, stock_message_style::menu, "Да", true,
         "\"Плов\" выбрали (2.5) больше чем есть на складе (-1) ... Хотите продолжить?"},
        {{1, 0}, 2, 1, 0, stock_message_style::plain, "Нет", false, "Плов выбрали (2) больше чем есть на складе (1) ... Хотите продолжить?"},
    };
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        if (c.answer)
            QString::fromUtf8(c.answer) == QStringLiteral("Да") ? prompts.answer_yes() : prompts.answer_no();
        EXPECT_EQ(stock_allows(QStringLiteral("Плов"), c.quantity, c.stock, c.isservice, c.rules, c.style), c.allowed);
        EXPECT_EQ(prompts.messages(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_TRUE(prompts.all_answers_used());
    }
}

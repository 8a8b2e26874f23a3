// The demo account's money: payment types with the point's cash, card and deposit types, clients
// who may pay from their deposit in fast food, a certificate item in the menu, and the description
// that tells people which cards and barcodes to type.
#include "demo/demo_clients.h"
#include "demo/demo_data.h"
#include "local_db.h"
#include "schema/local_schema.h"

#include <gtest/gtest.h>

namespace {

class DemoMoney : public OnEachEngine {};

TEST_P(DemoMoney, PointPaysInCashByCardAndFromDepositsAndSellsCertificates)
{
    QSqlDatabase d = db_.db();
    ASSERT_EQ(schema::create_local_schema(d, engine()), QString());
    ASSERT_EQ(demo::fill_local_reference_data(d, engine()), QString());

    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT name FROM s_types_of_payment WHERE id=(SELECT cashid FROM s_automated_point WHERE id=12)"))
                  .toString(),
              QStringLiteral("Наличные"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT name FROM s_types_of_payment WHERE id=(SELECT slipid FROM s_automated_point WHERE id=12)"))
                  .toString(),
              QStringLiteral("Банковская карта"));
    EXPECT_EQ(db_.scalar(QStringLiteral(
                             "SELECT name FROM s_types_of_payment WHERE id=(SELECT cumulativeTypePay FROM s_automated_point WHERE id=12)"))
                  .toString(),
              QStringLiteral("Депозит"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM s_types_of_payment")).toInt(), 4);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT allowdividepaytype FROM s_automated_point WHERE id=12")).toInt(), 1);

    // Each deposit client's scheme at this point lets it pay from the deposit in fast food and in the hall.
    const struct {
        int client;
        double deposit;
    } clients[] = {{42, 5000}, {47, 532.80}, {48, 0}};
    for (const auto& c : clients) {
        SCOPED_TRACE(c.client);
        EXPECT_DOUBLE_EQ(db_.scalar(QStringLiteral("SELECT SUM(deposit) FROM d_balance WHERE clientid=?"), {c.client}).toDouble(),
                         c.deposit);
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT d.useCumulativeSystemInFastFood + d.useCumulativeSystemInCafe FROM s_discount d "
                                            "JOIN t_discount_clients dc ON dc.discountid=d.id JOIN t_discount_ap da ON "
                                            "da.discountid=d.id AND da.apid=12 WHERE dc.clientid=?"),
                             {c.client})
                      .toInt(),
                  2);
    }

    // The certificate item is on the menu, and its certificate type has instances for sale.
    const int certificate = db_.scalar(QStringLiteral("SELECT c.id FROM s_certificates c JOIN t_menu_items m ON m.itemid=c.itemid "
                                                      "WHERE m.menuid=1"))
                                .toInt();
    EXPECT_EQ(certificate, 1);
    int for_sale = 0;
    for (const demo::DemoCertificate& c : demo::demo_certificates())
        for_sale += c.certificate_id == certificate && c.state == QLatin1String("new");
    EXPECT_GE(for_sale, 2);

    const QString text = demo::description();
    for (const char* line : {"карта клиента 7700006: Ерлан Досов — оплата с депозита без скидки; депозит 532.80",
                             "вид оплаты 3: Депозит (с депозита клиента)", "штрих-код 9900000010001: для продажи",
                             "штрих-код 9900000050001: продан, принимается по карте 7700003"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoMoney, ::testing::Values("sqlite", "mysql"), EngineParamName());

}  // namespace

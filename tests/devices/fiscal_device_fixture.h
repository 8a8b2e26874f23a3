#pragma once

#include "core/clock.h"
#include "data/local_settings.h"
#include "devices/fiscal_drivers.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

// Fault switches and the electronic journal, for every test that drives a registrar.
namespace fiscal_test {

inline void set_fault(const char* name, bool on = true)
{
    const QString key = fiscal_fault_group + u'/' + QString::fromLatin1(name);
    if (on)
        set_local_setting(key, QStringLiteral("1"));
    else
        remove_local_setting(key);
}
inline QString journal(const FiscalDeviceModel& model)
{
    QFile f(model.journal_file());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// The documents of the journal, each as its lines (the closing rule dropped).
inline QList<QStringList> journal_blocks(const FiscalDeviceModel& model)
{
    QList<QStringList> blocks{{}};
    for (const QString& line : journal(model).split(u'\n', Qt::SkipEmptyParts)) {
        if (line == QString(FiscalDeviceModel::roll_width, u'='))
            blocks.append(QStringList{});
        else
            blocks.last() << line;
    }
    blocks.removeLast();
    return blocks;
}

// New devices: shifts closed, counters zero, empty drawers, no driver objects made.
inline void reset_devices()
{
    FiscalDeviceModel::instance(QStringLiteral("shtrih")).reset();
    FiscalDeviceModel::instance(QStringLiteral("atol")).reset();
    reset_fiscal_drivers();
}

// The model behind a device kind: 0 the Shtrih registrar, 2 and 3 the ATOL one.
inline FiscalDeviceModel& model_of(int kind)
{
    return FiscalDeviceModel::instance(kind == 0 ? QStringLiteral("shtrih") : QStringLiteral("atol"));
}

}  // namespace fiscal_test
using namespace fiscal_test;

// A new registrar in a fresh program folder at a fixed "now", with every fault switched off.
class FiscalDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_env::clear_local_settings();
        set_fixed_time(start_);
        reset_devices();
    }
    void TearDown() override
    {
        set_fixed_time({});
        test_env::clear_local_settings();
    }

    const QDateTime start_{QDate(2026, 12, 15), QTime(9, 30)};
    test_env::ProgramDir program_dir_;
};

// One receipt as the print module drives the Shtrih device: header lines, the single "Чек"
// registration, the item lines, the payment and the close. Returns the CloseCheck result.
struct ShtrihReceipt {
    QString kind = QStringLiteral("sale");  // "sale", "return" or "buy"
    double price = 0;
    double summ1 = 0;
    double summ2 = 0;
    QStringList lines;  // printed between the registration and the payment
};

inline int print_shtrih_receipt(DrvFR& fr, const ShtrihReceipt& r)
{
    fr.connect();
    for (const QString& line : {QStringLiteral("СФОРМИРОВАНО QUORELPOS"), QStringLiteral("Чек №17 15.12.2026 09:30"),
                                QStringLiteral("Стол 4")}) {
        fr.StringForPrinting = line;
        fr.PrintString();
    }
    fr.StringForPrinting = QStringLiteral("Чек");
    fr.quantity = 1;
    fr.Price = r.price;
    fr.Department = 1;
    if (r.kind == QLatin1String("return"))
        fr.ReturnSale();
    else if (r.kind == QLatin1String("buy"))
        fr.buy();
    else {
        fr.tax1 = 0;
        fr.sale();
    }
    for (const QString& line : r.lines) {
        fr.StringForPrinting = line;
        fr.PrintString();
    }
    fr.Summ1 = r.summ1;
    fr.Summ2 = r.summ2;
    fr.StringForPrinting.clear();
    const int code = fr.CloseCheck();
    fr.Disconnect();
    return code;
}

// One receipt as the print module drives the ATOL device.
struct AtolReceipt {
    bool is_return = false;
    double price = 0;
    double summ = 0;
    int type_close = 0;
    QStringList lines;
};

inline int print_atol_receipt(FprnM45& fr, const AtolReceipt& r)
{
    fr.set_DeviceEnabled(true);
    fr.Password = FprnM45::admin_password;
    fr.Mode = FprnM45::mode_registration;
    if (fr.SetMode() != 0)
        return fr.ResultCode();
    for (const QString& line : {QStringLiteral("СФОРМИРОВАНО QUORELPOS"), QStringLiteral("Чек №17 15.12.2026 09:30")}) {
        fr.Caption = line;
        fr.PrintString();
    }
    fr.Name = QStringLiteral("Чек");
    fr.Price = r.price;
    fr.Quantity = 1;
    fr.Department = 1;
    if ((r.is_return ? fr.Return() : fr.Registration()) != 0)
        return fr.ResultCode();
    for (const QString& line : r.lines) {
        fr.Caption = line;
        fr.PrintString();
    }
    fr.Summ = r.summ;
    fr.Caption.clear();
    fr.PrintString();
    fr.TypeClose = r.type_close;
    const int code = fr.Delivery();
    fr.set_DeviceEnabled(false);
    return code;
}

#pragma once

#include "devices/fiscal_device_model.h"

#include <QString>
#include <memory>

// The registrars' driver objects as the print module calls them: the same methods and properties
// under the same names as the vendors' automation objects, each backed by a FiscalDeviceModel.
// Every method returns and sets ResultCode (0 for success) and its description. Written
// properties are plain fields; read properties are methods.

class FiscalDriver {
public:
    virtual ~FiscalDriver() = default;
    FiscalDriver(const FiscalDriver&) = delete;
    FiscalDriver& operator=(const FiscalDriver&) = delete;

    virtual QString name() const = 0;  // "AddIn.DrvFR", "AddIn.FprnM45"
    int ResultCode() const { return code_; }
    FiscalDeviceModel& model() { return model_; }
    // Holds the device for a whole receipt: another thread's calls wait until it ends.
    FiscalSession session() { return FiscalSession(model_); }

    // The vendors' drivers open a settings dialog here. This layer has none: the description becomes
    // the device's state and where its faults are switched (the local settings group "fiscal_device").
    int ShowProperties();
    QString description() const { return description_; }

protected:
    explicit FiscalDriver(FiscalDeviceModel& model) : model_(model) {}
    int set_result(int code, const QString& description);

    FiscalDeviceModel& model_;
    int code_ = 0;
    QString description_;
};

// Shtrih-Light registrar, driver "AddIn.DrvFR".
class DrvFR : public FiscalDriver {
public:
    // Result codes the program relies on.
    static constexpr int ok = 0;
    static constexpr int no_link = -1;
    static constexpr int not_connected = -16;
    static constexpr int report_interrupted = -34;  // WaitForPrinting: a report's print stopped for paper
    static constexpr int wrong_parameters = 51;
    static constexpr int payment_short = 69;
    static constexpr int not_enough_cash = 70;
    static constexpr int document_open = 74;
    static constexpr int no_document = 75;
    static constexpr int shift_over_24h = 78;
    static constexpr int continue_print = 88;  // a print waits for ContinuePrint
    static constexpr int close_refused = 93;
    static constexpr int shift_closed = 97;
    static constexpr int paper_out = 107;
    static constexpr int cutter_fault = 113;
    static constexpr int command_not_supported = 115;  // e.g. ContinuePrint with no print waiting
    // ECRMode values.
    static constexpr int mode_shift_open = 2;
    static constexpr int mode_shift_over_24h = 3;
    static constexpr int mode_shift_closed = 4;
    static constexpr int mode_document_open = 8;
    static constexpr int mode_print_interrupted = 12;
    static constexpr int mode_waiting_for_cut = 113;

    explicit DrvFR(FiscalDeviceModel& model = FiscalDeviceModel::instance(QStringLiteral("shtrih")));
    QString name() const override { return QStringLiteral("AddIn.DrvFR"); }

    // Written properties.
    QString StringForPrinting;
    double quantity = 1;
    double Price = 0;
    int Department = 1;
    int tax1 = 0;
    double Summ1 = 0;  // cash
    double Summ2 = 0;  // card
    int StringQuantity = 1;
    bool CutType = true;

    // Read properties.
    QString ResultCodeDescription() const { return description_; }
    int ECRMode() const { return ecr_mode_; }  // as of the last GetShortECRStatus

    int connect();
    int Disconnect();
    int disconnect() { return Disconnect(); }
    int GetShortECRStatus();
    int PrintString();
    int PrintWideString();
    int ContinuePrint();
    int CancelCheck();
    int CutCheck();
    int FeedDocument();
    int OpenDrawer();
    int sale();
    int buy();
    int ReturnSale();
    int CloseCheck();
    int CashInCome();
    int CashOutCome();
    int PrintReportWithoutCleaning();
    int PrintReportWithCleaning();
    int WaitForPrinting();

    int drawer_openings() const { return drawer_openings_; }

private:
    int result(FiscalError e);
    bool require_connection();
    int registration(FiscalDocKind kind, int tax_group);

    bool connected_ = false;
    int ecr_mode_ = 0;
    int drawer_openings_ = 0;
};

// ATOL registrar and ELVIS-MICRO-F, driver "AddIn.FprnM45".
class FprnM45 : public FiscalDriver {
public:
    static constexpr int ok = 0;
    static constexpr int no_link = -1;
    static constexpr int not_enabled = -6;
    static constexpr int document_open = -3801;
    static constexpr int no_document = -3802;
    static constexpr int wrong_parameters = -3804;
    static constexpr int wrong_report_type = -3805;
    static constexpr int paper_out = -3807;
    static constexpr int print_interrupted = -3808;
    static constexpr int wrong_password = -3812;
    static constexpr int wrong_mode = -3816;
    static constexpr int shift_over_24h = -3822;
    static constexpr int shift_closed = -3823;
    static constexpr int cutter_fault = -3829;
    static constexpr int close_refused = -3830;
    static constexpr int payment_short = -3835;
    static constexpr int not_enough_cash = -3836;
    // The registrar's factory passwords: the administrator's and the one for X reports.
    static inline const QString admin_password = QStringLiteral("30");
    static inline const QString x_report_password = QStringLiteral("29");
    // Modes and CheckState values.
    static constexpr int mode_select = 0;
    static constexpr int mode_registration = 1;
    static constexpr int mode_x_reports = 2;
    static constexpr int mode_z_reports = 3;
    static constexpr int check_closed = 0;
    static constexpr int check_sale = 1;
    static constexpr int check_return = 2;
    static constexpr int check_buy = 4;
    static constexpr int report_z = 1;
    static constexpr int report_x = 2;

    explicit FprnM45(FiscalDeviceModel& model = FiscalDeviceModel::instance(QStringLiteral("atol")));
    QString name() const override { return QStringLiteral("AddIn.FprnM45"); }

    // Written properties.
    QString Password;
    int Mode = mode_select;
    QString Caption;
    QString Name;
    double Price = 0;
    double Quantity = 1;
    double& quantity = Quantity;  // the automation object knows no letter case
    int Department = 1;
    double Summ = 0;
    int TypeClose = 0;  // 0 cash, 1 card
    int ReportType = report_x;
    // DeviceEnabled is written through set_DeviceEnabled: enabling reaches the device.
    int set_DeviceEnabled(bool enabled);

    // Read properties.
    bool DeviceEnabled() const { return enabled_; }
    QString ResultDescription() const { return description_; }
    int CheckState() const;
    bool SessionOpened() const { return model_.shift_open(); }

    int connect();
    int SetMode();
    int GetStatus();
    int CancelCheck();
    int PrintString();
    int Registration();
    int Return();
    int Delivery();
    int CloseCheck();
    int CashInCome();
    int CashOutCome();
    int Report();
    int FullCut();
    int PartialCut();

private:
    int result(FiscalError e);
    bool require_enabled();
    bool require_mode(int mode);
    bool reach_device();
    int registration(FiscalDocKind kind);

    bool enabled_ = false;
    int device_mode_ = mode_select;
};

// Creates a driver object by its automation name ("AddIn.DrvFR" or "AddIn.FprnM45"). Null and
// the reason when the name is unknown or the device's "no_driver" switch is on.
struct MadeDriver {
    std::unique_ptr<FiscalDriver> driver;
    QString error;
};
MadeDriver create_fiscal_driver(const QString& name);

// The program's driver objects, one of each at most (the second ATOL object serves the settings
// window's test payment). Null until made.
DrvFR* shtrih_driver();
FprnM45* atol_driver();
FprnM45* atol_test_driver();
// Makes the named application-wide object unless it exists; empty text, else the reason in the
// form the configuration load shows after the driver's name (": ...").
QString make_fiscal_driver(const QString& name);
QString make_atol_test_driver();
// Lets the workplace configuration make the two registrars' driver objects through this layer.
void install_fiscal_driver_makers();
// Tests: forget the objects made.
void reset_fiscal_drivers();

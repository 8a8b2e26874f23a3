#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// How this workplace behaves: the workplace row of s_automated_point (set in the back office and
// synchronised), a few options of c_base and the per-machine settings, read once into plain
// fields so the rest of the program does not query them. Flags hold the stored integer as it is
// (1 means on, other values are kept). Only load_workplace_config and the local settings window
// write the record; a load keeps every field it does not reach.
struct WorkplaceConfig {
    bool sync_here = false;                 // this workplace synchronises for the database
    int menu_id = 0;
    int cash_client_id = 0;                 // default client of new orders
    QString cash_client_name;
    int slip_client_id = 0;
    int cash_id = 0;
    int slip_id = 0;
    int service_percent = 0;
    int use_service_percent = 0;
    int printsubord = 0;                    // kitchen tickets when an order is saved
    int printsubordinfastfood = 0;          // kitchen tickets on payment in fast food
    int printorder = 0;                     // the bill
    int printorderpay = 0;                  // the paid receipt
    int zreportonclose = 0;                 // Z report when the shift closes
    int use_FR = 0;                         // a fiscal registrar is used
    bool no_menu = false;                   // menu_id is 0
    int askCount = 0;                       // ask for the quantity of an added item
    QString pwdexit;
    int use_location = 0;                   // objects grouped by location
    int useTableDesign = 0;                 // orders are taken on the hall map
    int use_choose_table = 0;
    int ask_guset_count = 0;
    int waitercantakepayment = 0;
    int useCumulativeSystem = 0;
    int delete_orders = 0;
    int search_in_menu = 0;
    int warehouseid = 0;
    int with_gifts = 0;
    int giftpaytype = 0;
    int warn_about_remains = 0;
    int block_zero_sale = 0;
    int useChangePrice = 0;
    int alwaysUseNote = 0;
    int old_price_id = 0;
    // Start and end of the journal day. A stored time without a date lands on 30.12.1899, the
    // zero date of the back office; invalid when the column is empty or unreadable.
    QDateTime jTimeStart;
    QDateTime jTimeEnd;
    int not_allow_negative_remains_sale = 0;
    int defaultFolderDuringAddClient = 0;
    int jHourStart = 0;                     // hour of jTimeStart, 0 when invalid
    int jHourEnd = 0;
    int useURV = 0;                         // working-time accounting
    int buy_price_id = 0;
    int sell_price_id = 0;                  // never negative
    bool switchOffCompAfterClose = false;   // shut the computer down after exit
    int rememberAboutDiscount = 0;
    QString cash_control_ip;
    QString cash_control_port;
    int cash_can_change_order = 0;
    int choose_price_type_front = 0;
    QString prefix_w;                       // barcode prefix of weighed items ("22")
    QString prefix_c;                       // barcode prefix of counted items ("21")
    int print_tax = 0;
    int tax_percent = 0;
    int btn_h = 0;                          // menu buttons: height, width, font size, font
    int btn_w = 0;
    int btn_size = 0;
    QString btn_font;
    int urv_location = 0;                   // working-time point: its location and its id
    int urv_point_location = 0;
    int which_fr_use = 0;                   // fiscal device kind
    bool loyalty_plg = false;
    QString web_kassa_domen;                // online fiscal service address (only with use_FR 1)
    int micro_F = 0;                        // setting "micro-F"
    int round_sale = 0;
    int slim = 0;
    int slim_massa = 0;
    int frac_count = 0;
    int displ_b = 0;                        // customer display
    int print_guest_count = 0;
    int allowdividepaytype = 0;
    int search_by_plu = 0;
    int few_orders = 0;
    int use_posua = 0;                      // power relay attached
    bool chat = false;
    bool paper_58 = false;
    QString default_printer;
    QString default_printer_final;
    QString default_printer_sub;
    bool print_note_in_order = false;
    bool not_print_combo_staff = false;
    bool not_print_precheck_ff = false;
    bool preorder_client_inf = false;
    bool preorder_client_sum = false;
    bool sub_order_emp_client = false;
    bool client_photo = false;
    bool tarif_end_session_message = false;
    bool print_barcode_session = false;
    bool HideBarcode = false;
    bool HideGuest = false;
    bool HideObject = false;
    bool HideService = false;
    bool HideDiscount = false;
    bool showModal = false;                 // working screens shown modally
    QString web_address;                    // setting web_address: printed at the foot of documents
    int menuType = 0;
    int is_remains_actual = 0;
};

inline WorkplaceConfig workplace_config;

// Address of the online fiscal service when the option web_kassa_domen is absent (production).
inline const QString web_kassa_default_domen = QStringLiteral("https://kkm.webkassa.kz/");

// What loading the configuration came to. error: "Данные отсутствуют." when the workplace row
// was not found or not read (the record keeps its previous values); empty when it was loaded.
// warnings: parts that failed while the rest loaded (a device driver, the working-time point),
// for the window to show in this order.
struct ConfigLoadResult {
    QString error;
    QStringList warnings;
};

// Loads workplace_config for app_state.idap on the main connection (window thread). Sets
// app_state.no_config accordingly.
ConfigLoadResult load_workplace_config();

// Device drivers the configuration asks for are made by the device layers, which register a
// maker here. The maker gets the driver's name and returns an empty text on success or the
// error text. Names: "AddIn.DrvFR" (Shtrih registrar), "port" (registrar on the port library:
// created once per run, initialised and asked for its status), "AddIn.FprnM45" (ATOL),
// "massa_k" (scales). Without a maker a registrar the configuration asks for fails as "not in
// this build". A failure is a warning once until it changes or a new maker is set; each load logs it.
using DeviceDriverMaker = std::function<QString(const QString& driver)>;
void set_device_driver_maker(DeviceDriverMaker maker);
// A maker for one driver name, asked before the general one: a device layer serves its own
// drivers while the others keep theirs. An empty maker removes it.
void set_device_driver_maker(const QString& driver, DeviceDriverMaker maker);

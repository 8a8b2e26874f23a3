#pragma once

#include <QStringList>

class QApplication;
class TFM_CONNECT;
class TFM_MAIN;

// The program's start: one copy per program file, then the windows and data modules in their
// fixed order, then the start-up gates. Returns the process exit code.
int run_program(QApplication& app);

// What the main window does when it is created: addresses, version, first-start settings,
// program folder, disk space, database file name.
void prepare_main_window(TFM_MAIN& main);

// A MySQL database that belongs to another back-office account than the one the workplace logged
// in to: carry on when the user says so, otherwise switch to the account's own database (the
// launcher prepares it) and connect again. False when that connection fails.
bool confirm_account(TFM_CONNECT& connect_window);

// The fast-food and salon interfaces open the sales window with a new order; a prepayment asks its
// amount in the payment window.
void register_sales_screens();

// Files the program cannot work without that are missing from the program folder, as paths
// relative to it ("reports/schet.tpl"): the document templates.
QStringList missing_program_files(const QString& program_dir);
// What the user is told when files are missing; the program then ends with exit code 1.
QString missing_files_text(const QStringList& missing, const QString& program_dir);

// The start-up gates in order. False when a gate refused: the program ends (exit code 0).
bool run_startup_gates(TFM_MAIN& main);

#pragma once

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Takes the settings this window edits into the fields the program reads (app_state.off_sync,
// workplace_config.showModal, web_address and the bill printers), so that a change takes effect at once.
void apply_local_switches();

// The local settings of this machine, opened from the main window with the settings password:
// where the database is, how to reach the back office, how windows behave.
class TFM_LOCAL_SETTINGS : public QDialog {
    Q_OBJECT
public:
    explicit TFM_LOCAL_SETTINGS(QWidget* parent = nullptr);

    // Writes every field to the per-user settings and applies them at once: the switches, the
    // back-office address.
    // False (with a message) when a field cannot be accepted; nothing is written then.
    bool save();

private:
    QLineEdit* add_text(const QString& key, const QString& label, const QString& default_value, bool secret = false);
    QCheckBox* add_flag(const QString& key, const QString& label);
    QComboBox* add_choice(const QString& key, const QString& label, const QStringList& values, const QString& default_value);
    void add_fiscal_device_rows();
    void add_printer_rows();
    void add_printer(const QString& key, const QString& label, const QStringList& installed);
    // Prints the test slip to the printer named in the row, on a thread of its own; the row's
    // buttons wait meanwhile and the result is shown when it comes.
    void test_print(const QString& key);
    int chosen_fiscal_kind() const;

    class QFormLayout* form_ = nullptr;
    QHash<QString, QLineEdit*> texts_;
    QHash<QString, QCheckBox*> flags_;
    QHash<QString, QComboBox*> choices_;
    QHash<QString, QComboBox*> printers_;       // typed or chosen printer names
    QList<QPushButton*> print_tests_;
    QLabel* print_test_status_ = nullptr;
    QComboBox* fr_kind_ = nullptr;
    QCheckBox* web_kassa_ = nullptr;
    QCheckBox* print_driver_ = nullptr;
};

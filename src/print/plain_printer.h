#pragma once

#include <QString>
#include <QStringList>

// A receipt printer that takes plain text lines (the ATOL driver's printer in "print like a
// printer" mode). The calls are the driver's: status check, DeviceEnabled, Caption + PrintString,
// FullCut.
class PlainPrinter {
public:
    virtual ~PlainPrinter() = default;
    // "checkFR_OK" when the device can print; otherwise what is wrong.
    virtual QString check_status() = 0;
    virtual void set_device_enabled(bool enabled) = 0;
    // Prints one line (empty prints an empty line); false when the device refused it.
    virtual bool print_string(const QString& caption) = 0;
    virtual bool full_cut() = 0;
};

// The device layer on this platform: keeps the device's state and writes every printed line and
// cut to a journal file a person can read.
class JournalPlainPrinter : public PlainPrinter {
public:
    explicit JournalPlainPrinter(QString journal_path);

    QString check_status() override;
    void set_device_enabled(bool enabled) override;
    bool print_string(const QString& caption) override;
    bool full_cut() override;

    // Faults a test or a technician can switch on.
    void set_paper_out(bool out) { paper_out_ = out; }
    void set_connected(bool connected) { connected_ = connected; }
    bool device_enabled() const { return enabled_; }
    int cuts() const { return cuts_; }
    QString journal_path() const { return path_; }

private:
    bool append(const QString& line);

    QString path_;
    bool enabled_ = false;
    bool paper_out_ = false;
    bool connected_ = true;
    int cuts_ = 0;
};

// Sends a document: nothing when the status check does not answer "checkFR_OK"; else enables
// the device, prints each line and cuts. Returns an empty text, or why it stopped.
QString print_plain_document(PlainPrinter& device, const QStringList& lines);

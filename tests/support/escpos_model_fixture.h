#pragma once

#include "escpos_model.h"

#include <QString>
#include <QStringList>
#include <QThread>

// The receipt printer model on a thread of its own: printing blocks the calling thread until the
// printer answers, so the test's thread cannot also be the printer's.
class EscposModelRunner {
public:
    explicit EscposModelRunner(const QString& folder);
    ~EscposModelRunner();
    EscposModelRunner(const EscposModelRunner&) = delete;
    EscposModelRunner& operator=(const EscposModelRunner&) = delete;

    quint16 port() const { return port_; }
    // "escpos:127.0.0.1:<port>?width=<paper_mm>".
    QString printer_name(int paper_mm = 80) const;

    void set_refuse(bool on);
    void set_stall(bool on) { model_->set_stall(on); }
    void set_paper_out(bool on) { model_->set_paper_out(on); }
    void set_cover_open(bool on) { model_->set_cover_open(on); }
    // The pictures printed so far, oldest first.
    QStringList documents() const;

private:
    QThread thread_;
    EscposModel* model_;
    quint16 port_ = 0;
};

#pragma once

// A CUPS server of the test's own: cupsd in the foreground with its configuration, spool, state
// and logs in a temporary folder, listening on a free loopback port. The system's CUPS service and
// port 631 are never touched. While it runs, this process (libcups of the calling thread, and the
// CUPS_SERVER variable that other threads read) talks to it; afterwards the previous server is back.
//
// Its queues write each job into a file of that folder: a PDF printer driver (cups-filters' generic
// PDF printer) behind CUPS's file device, so a job goes through the scheduler and its filters and
// the result keeps the document's text for pdftotext.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class PrivateCupsd {
public:
    PrivateCupsd();
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts cupsd and waits until it answers. Empty, or why it could not be started.
    QString start();
    // "127.0.0.1:<port>".
    QString server() const;
    // Adds an enabled queue accepting jobs; returns the file its jobs are written to, or empty with
    // the reason in *error.
    QString add_pdf_queue(const QString& name, QString* error);
    // Makes the queue refuse new jobs (cupsreject). Empty, or why it failed.
    QString reject_jobs(const QString& name);
    // Waits until the server has finished every job and returns the text of the queue's file as
    // pdftotext reads it; empty when no job was done before the timeout.
    QString wait_for_document(const QString& file, int timeout_ms = 30000) const;
    // The end of the scheduler's error log, for failure messages.
    QString log_tail() const;

private:
    QString start_on(quint16 port);
    void stop();

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> cupsd_;
    quint16 port_ = 0;
    bool server_set_ = false;  // this process was pointed at the server
    QByteArray previous_server_env_;
    bool had_server_env_ = false;
};

// Starts the server, or skips the test where cupsd cannot be started; with QUOREL_REQUIRE_CUPS=1
// (the test command sets it) that is a failure instead.
#define START_CUPSD_OR_SKIP(cupsd)                                                          \
    if (const QString private_cupsd_error = (cupsd).start(); !private_cupsd_error.isEmpty()) { \
        if (qgetenv("QUOREL_REQUIRE_CUPS") == "1")                                            \
            FAIL() << "cannot start a private cupsd: " << private_cupsd_error.toStdString();   \
        GTEST_SKIP() << "cannot start a private cupsd: " << private_cupsd_error.toStdString(); \
    }

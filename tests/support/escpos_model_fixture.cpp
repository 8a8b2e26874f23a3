/*
 * Runs an EscposModel on a thread of its own. Calls that change the model go through
 * BlockingQueuedConnection, so they run on the model's thread while the caller waits. The
 * constructor moves the model before starting the thread, listens on port 0 so the system picks a
 * free port, and records that port. The destructor deletes the model on its own thread before
 * stopping the thread.
 */
#include "support/escpos_model_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

EscposModelRunner::EscposModelRunner(const QString& folder) : model_(new EscposModel(folder))
{
    model_->moveToThread(&thread_);
    thread_.start();
    bool listening = false;
    QMetaObject::invokeMethod(model_, [&] { listening = model_->listen(0); }, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(listening) << "the printer model found no free loopback port";
    port_ = model_->port();
}

EscposModelRunner::~EscposModelRunner()
{
    QMetaObject::invokeMethod(model_, [this] { delete model_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString EscposModelRunner::printer_name(int paper_mm) const
{
    return QStringLiteral("escpos:127.0.0.1:%1?width=%2").arg(port_).arg(paper_mm);
}

void EscposModelRunner::set_refuse(bool on)
{
    QMetaObject::invokeMethod(model_, [this, on] { model_->set_refuse(on); }, Qt::BlockingQueuedConnection);
}

// Reads the folder only: the PNG files sorted by name.
QStringList EscposModelRunner::documents() const
{
    QStringList out;
    const QDir dir(model_->folder());
    for (const QString& f : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        out << dir.filePath(f);
    return out;
}

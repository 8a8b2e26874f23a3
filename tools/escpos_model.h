#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>

class QTcpServer;
class QTcpSocket;

// A receipt printer of ours for tests and the demo: it listens on a loopback port like a network
// printer's raw port, takes ESC/POS, and writes each document (everything up to a cut) into its
// folder as NNNNNN.png (the raster as printed) and NNNNNN.bin (the bytes received). It answers the
// real-time status query, and its faults are switched at any time:
//   refuse      no longer listens: connections are refused
//   stall       takes connections but never reads or answers
//   paper_out   answers "paper end" and prints nothing
//   cover_open  answers "cover open" and prints nothing
// The object lives on one thread with an event loop; the switches may be set from any thread
// (refuse through set_refuse, which the model's thread must run).
class EscposModel : public QObject {
    Q_OBJECT
public:
    explicit EscposModel(const QString& folder, QObject* parent = nullptr);
    ~EscposModel() override;

    // Listens on 127.0.0.1:port (0 picks a free port). False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return port_; }
    QString folder() const { return folder_; }

    Q_INVOKABLE void set_refuse(bool on);
    void set_stall(bool on) { stall_ = on; }
    void set_paper_out(bool on) { paper_out_ = on; }
    void set_cover_open(bool on) { cover_open_ = on; }
    // Documents written so far.
    int documents() const { return documents_; }

signals:
    void document_written(const QString& png_path);

private:
    struct Band {
        int width_bytes = 0;
        int rows = 0;
        QByteArray dots;
    };
    struct Connection {
        QByteArray pending;    // received, not yet understood
        QByteArray document;   // bytes of the document being received
        QList<Band> bands;
    };
    void accept();
    void read(QTcpSocket* s);
    // Handles whole commands at the front of c.pending; stops at an incomplete one.
    void parse(QTcpSocket* s, Connection& c);
    quint8 status_byte(quint8 n) const;
    void finish_document(Connection& c);

    QString folder_;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
    QHash<QTcpSocket*, Connection> connections_;
    std::atomic<bool> stall_ = false, paper_out_ = false, cover_open_ = false;
    std::atomic<int> documents_ = 0;
    int next_number_ = 1;
};

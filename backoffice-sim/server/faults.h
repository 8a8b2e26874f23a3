#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// Misbehaviour switched on by tests. A fault is set for one endpoint path or, with an empty
// path, for every endpoint; the path's own settings win over the global ones.
struct Fault {
    int latency_ms = 0;     // the reply leaves this much later
    int status = 0;         // answer with this HTTP status instead of running the endpoint
    bool drop = false;      // run the endpoint, then close the connection without a reply
    bool malformed = false; // run the endpoint, then send garbage instead of its reply
    bool any() const { return latency_ms > 0 || status > 0 || drop || malformed; }
};

class Faults {
public:
    void set_latency(const QString& path, int ms) { faults_[path].latency_ms = ms; }
    void set_status(const QString& path, int status) { faults_[path].status = status; }
    void set_drop(const QString& path, bool on) { faults_[path].drop = on; }
    void set_malformed(const QString& path, bool on) { faults_[path].malformed = on; }
    void clear() { faults_.clear(); }

    Fault effective(const QString& path) const
    {
        Fault f = faults_.value(QString());
        const auto it = faults_.constFind(path);
        if (it != faults_.cend() && !path.isEmpty()) {
            if (it->latency_ms > 0) f.latency_ms = it->latency_ms;
            if (it->status > 0) f.status = it->status;
            f.drop = f.drop || it->drop;
            f.malformed = f.malformed || it->malformed;
        }
        return f;
    }

    QJsonObject to_json() const
    {
        QJsonObject out;
        for (auto it = faults_.cbegin(); it != faults_.cend(); ++it) {
            if (!it->any())
                continue;
            out.insert(it.key().isEmpty() ? QStringLiteral("*") : it.key(),
                       QJsonObject{{"latency_ms", it->latency_ms}, {"status", it->status},
                                   {"drop", it->drop}, {"malformed", it->malformed}});
        }
        return out;
    }

private:
    QMap<QString, Fault> faults_;
};

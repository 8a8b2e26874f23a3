// escpos_printer_model --folder <dir> [--port N] [--refuse] [--stall] [--paper-out] [--cover-open]
// A receipt printer on a loopback port for the demo and for trying printers by hand: every
// document sent to "escpos:127.0.0.1:<port>" becomes <dir>/NNNNNN.png and NNNNNN.bin. The faults
// given on the command line hold from the start; while it runs they follow the file <dir>/faults,
// one switch a line (refuse, stall, paper_out, cover_open), read twice a second, so that
// "echo paper_out > <dir>/faults" runs the paper out and removing the file puts paper back.
#include "escpos_model.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("ESC/POS receipt printer model on a loopback port."));
    cli.addHelpOption();
    const QCommandLineOption folder_opt(QStringLiteral("folder"), QStringLiteral("Folder of the printed documents."),
                                        QStringLiteral("dir"));
    const QCommandLineOption port_opt(QStringLiteral("port"), QStringLiteral("Port; 0 picks a free one."),
                                      QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption refuse_opt(QStringLiteral("refuse"), QStringLiteral("Refuse connections."));
    const QCommandLineOption stall_opt(QStringLiteral("stall"), QStringLiteral("Take connections, never read them."));
    const QCommandLineOption paper_opt(QStringLiteral("paper-out"), QStringLiteral("Report paper out, print nothing."));
    const QCommandLineOption cover_opt(QStringLiteral("cover-open"), QStringLiteral("Report the cover open, print nothing."));
    cli.addOptions({folder_opt, port_opt, refuse_opt, stall_opt, paper_opt, cover_opt});
    cli.process(app);
    if (!cli.isSet(folder_opt)) {
        std::fprintf(stderr, "escpos_printer_model: --folder is required\n");
        return 2;
    }
    EscposModel model(cli.value(folder_opt));
    if (!model.listen(quint16(cli.value(port_opt).toUInt()))) {
        std::fprintf(stderr, "escpos_printer_model: cannot listen on port %s\n", qPrintable(cli.value(port_opt)));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", unsigned(model.port()));
    std::fflush(stdout);

    const QString faults_file = QDir(model.folder()).filePath(QStringLiteral("faults"));
    const auto apply = [&](const QStringList& on) {
        model.set_refuse(on.contains(QStringLiteral("refuse")));
        model.set_stall(on.contains(QStringLiteral("stall")));
        model.set_paper_out(on.contains(QStringLiteral("paper_out")));
        model.set_cover_open(on.contains(QStringLiteral("cover_open")));
    };
    QStringList from_cli;
    for (const auto& [opt, name] : {std::pair{&refuse_opt, "refuse"}, {&stall_opt, "stall"}, {&paper_opt, "paper_out"},
                                    {&cover_opt, "cover_open"}})
        if (cli.isSet(*opt))
            from_cli << QString::fromLatin1(name);
    apply(from_cli);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QFile f(faults_file);
        if (f.open(QIODevice::ReadOnly))
            apply(QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
        else if (!f.exists())
            apply(from_cli);
    });
    watch.start(500);
    return app.exec();
}

// quorelpos_settings get KEY [DEFAULT] | set KEY VALUE | path
#include "data/local_settings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name, so args[0] is the command.
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Extra arguments after DEFAULT are ignored.
    if (args.size() >= 2 && args[0] == QLatin1String("get")) {
        // Passwords are written, never shown.
        static const QStringList secret = {"base_user_pass", "pass", "settings_pwd"};
        // These keys exit with 1 and print nothing to stdout.
        if (secret.contains(args[1])) {
            err << "the value of " << args[1] << " is not shown" << Qt::endl;
            return 1;
        }
        // `args.value(2)` yields an empty string when no default is given.
        out << get_local_setting(args[1], args.value(2)) << Qt::endl;
        return 0;
    }
    // The exit status is 0 when the value was written and 1 otherwise.
    if (args.size() == 3 && args[0] == QLatin1String("set"))
        return set_local_setting(args[1], args[2]) ? 0 : 1;
    if (args.size() == 1 && args[0] == QLatin1String("path")) {
        out << main_settings_file() << Qt::endl;
        return 0;
    }
    // Exit code 2 marks misuse, apart from 1 for a refused or failed command.
    err << "usage: quorelpos_settings get KEY [DEFAULT] | set KEY VALUE | path" << Qt::endl;
    return 2;
}

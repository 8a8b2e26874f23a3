#pragma once

// Readable QString values in test failure messages (gtest would print them as lists of QChar).
// Included into every test source by the build, so that all of them agree on the printer.
#include <QString>
#include <gtest/gtest-printers.h>

namespace testing::internal {
template <> class UniversalPrinter<QString> {
public:
    static void Print(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
};
}  // namespace testing::internal

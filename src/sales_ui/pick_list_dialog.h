#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

// The touch pick list of the sales window: one large button per entry ("name — price") and
// "Отмена". Used where an item has units, price types, or a code fits several items.
class PickListDialog final : public QDialog {
    Q_OBJECT
public:
    PickListDialog(const QString& caption, const QStringList& names, const QList<double>& prices,
                   QWidget* parent = nullptr);

    // Index of the tapped entry, -1 when cancelled.
    int chosen() const { return chosen_; }

    // Shows the list modally; the index, or -1.
    static int choose(QWidget* parent, const QString& caption, const QStringList& names, const QList<double>& prices);

private:
    int chosen_ = -1;
};

#pragma once

#include <QDialog>
#include <QStringList>

// A touch list of names, one large button each, and "Отмена": the tables of the point ("Выберите
// стол") and the masters of the salon. Long lists scroll.
class TableListDialog final : public QDialog {
    Q_OBJECT
public:
    TableListDialog(const QString& caption, const QStringList& names, QWidget* parent = nullptr);

    // Index of the tapped name, -1 when cancelled.
    int chosen() const { return chosen_; }

    // Shows the list modally; the index, or -1.
    static int choose(QWidget* parent, const QString& caption, const QStringList& names);

private:
    int chosen_ = -1;
};

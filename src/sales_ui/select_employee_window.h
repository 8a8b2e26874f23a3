#pragma once

#include "sales/cash_desk.h"

#include <QDialog>

class QTableWidget;

// The employee choice "Выбор сотрудника" (TFM_SELECT_EMPLOYEE): "БЕЗ СОТРУДНИКА" and the
// employees of this workplace in a list, "Выбрать" and "Закрыть"; keys through "employee_form".
class TFM_SELECT_EMPLOYEE final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_SELECT_EMPLOYEE(const QList<employee_choice>& rows, QWidget* parent = nullptr);
    ~TFM_SELECT_EMPLOYEE() override;

    // The choice of the selected row; none without a selection.
    std::optional<employee_choice> selected() const;

public slots:
    // Named as the site's key table calls them.
    void btn_select_employeeClick();
    void btn_closeClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<employee_choice> rows_;
    QTableWidget* grid_ = nullptr;
};

// Lets the cashier choose an employee: the choice ("БЕЗ СОТРУДНИКА" gives id 0), or none when the
// window was closed without one. A list that cannot be read is shown as its error.
std::optional<employee_choice> choose_employee(const QList<int>& interface_roles = {});

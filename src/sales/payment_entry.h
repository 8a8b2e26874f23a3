#pragma once

#include "sales/order_model.h"
#include "sales/payment_queries.h"

#include <QList>
#include <QString>

#include <optional>

// What the payment windows compute, without the windows: the amount field's rule, the change,
// the refusals, what each way of paying puts into the order's header, and the mixed split.
// Every amount is rounded to cents with round_money and written with general_number.

// The amount field takes at most this many characters.
inline constexpr int amount_max_length = 11;

// The amount field may hold this text: digits and at most one decimal separator ("." or ","),
// never as the first character, at most amount_max_length characters. Empty is allowed.
bool amount_text_allowed(const QString& text);

// The typed amount ("," read as "."); nothing when the text is empty or not such a number.
std::optional<double> read_amount(const QString& text);

// The change for the typed amount against the amount due: amount − due rounded to cents, "0"
// when that is negative or nothing is typed; for an amount that is not a number, why not.
QString change_text(const QString& amount_text, double due);

// "Оплата": empty when the typed amount covers the amount due, else why the window stays open.
QString payment_refusal(const QString& amount_text, double due);
// "Предоплата": empty when the typed amount is a prepayment (above 0 and, while something is due,
// below the amount due), else why not.
QString prepayment_refusal(const QString& amount_text, double due);

// What paying from the deposit puts into the amount field: the whole part of the balance, at most
// the amount due, never below 0 (532.80 with 1 000 due gives 532; 5 000 gives 1 000).
double deposit_fill(double balance, double due);

// How the cashier closed the payment window.
enum class PayKind {
    exact,       // "Без сдачи": the amount due, no change
    typed,       // "Оплата": the amount typed
    prepayment,  // "Предоплата": part of the bill now
    mixed,       // the mixed-payment window's split
};

struct pay_choice {
    PayKind kind = PayKind::exact;
    int type = 0;         // the selected payment type (unused for mixed)
    double amount = 0;    // typed and prepayment: the amount typed; mixed: the total handed over
    arr_pay_type split;   // mixed only
};

// Puts the choice into the header the window works on: total_sum is the amount due and
// sum_from_client what earlier prepayments brought. prepaid: the order already has a recorded
// split; then a payment (exact or typed) becomes a split of the selected type for the amount due,
// and the amount handed over adds to the earlier one.
void settle_payment(order_header_struct& header, const pay_choice& choice, bool prepaid);

// The mixed payment being put together: an amount per payment type, the total handed over and the
// change, which is booked (as a negative cash_pay) on the type money was entered on last, so the
// rows always add up to the amount due.
class MixedSplit {
public:
    MixedSplit(const QList<payment_type>& types, double due);

    // "Внести": adds a positive amount to the type; other amounts are ignored.
    void add(int type, double amount);
    // "Обнулить тип оплаты": the type holds nothing again.
    void clear(int type);

    double due() const { return due_; }
    double total() const;
    double amount_of(int type) const;
    double remaining() const;  // what is still due, 0 once covered
    double change() const;     // what is handed back, 0 until the total is above the amount due

    // "Оплата": empty when the total covers the amount due, else "Недостаточная сумма!".
    QString refusal() const;
    // The rows of the types that hold money, in the types' order, the change on the one entered last.
    arr_pay_type split() const;

    QString total_text() const;        // "Всего: 1000"
    QString remaining_text() const;    // "Осталось: 400"
    QString change_text() const;       // "Сдача: 100"
    QString type_text(int type) const; // "Карта: 500"
    QString from_client_text() const;  // "От клиента: 1100"

private:
    int index_of(int type) const;

    QList<payment_type> types_;
    arr_pay_type rows_;      // one per type, in the types' order
    QList<int> entered_;     // types in the order money was entered on them, the last one last
    double due_ = 0;
};

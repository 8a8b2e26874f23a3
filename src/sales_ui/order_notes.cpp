// Combos and notes of the order the sales window works on: selling a combo put together in the
// combo window, prepared and typed notes on a line, the order's comment, the materials check.
#include "sales_ui/sales_order.h"

#include "core/app_state.h"
#include "core/interface_code.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "sales/line_notes.h"
#include "ui/action_access.h"

namespace {

// The cashier and the hall administrator do not write notes for the kitchen.
bool notes_offered()
{
    // The workstation's configured interface code decides this; any role other than the two listed
    // gets the note commands.
    const InterfaceCode code = interface_code_of(app_state.interface_code);
    return code != InterfaceCode::cashier && code != InterfaceCode::hall_admin;
}

}  // namespace

bool SalesOrder::sell_combo(const menu_struct& row)
{
    complex_array_type components;
    double price = 0;
    double quantity = 0;
    // The combo window fills components, price and quantity in place. A missing callback or a
    // false return, as on cancel, adds nothing.
    if (!combo_window_ || !combo_window_(row.item_id, row.name, components, price, quantity))
        return false;
    // A zero or negative quantity from the combo window is refused with a message rather than
    // added to the order.
    if (quantity <= 0) {
        show_message(QStringLiteral("Нельзя добавить нулевое количество товара!"));
        return false;
    }
    return add_to_order_table(row, components, {}, 0, 0, price, quantity);
}

bool SalesOrder::choose_row_note(int row)
{
    if (row < 0 || row >= order_table_.size())
        return false;
    record_set notes;
    const QString error = read_prepared_notes(TDM_BASE::instance().dbConnect(), order_table_.at(row).item_id, true, notes);
    if (!error.isEmpty()) {
        show_message(QStringLiteral("Ошибка при выборе примечаний! ") + error);
        return false;
    }
    // The list always holds the "remove notes" entry, so fewer than two rows means no real notes
    // exist for this item.
    if (notes.rows.size() < 2) {  // only "Убрать примечания"
        show_message(QStringLiteral("Нет примечаний!"));
        return false;
    }
    if (!record_chooser_
        || !record_chooser_(notes, {QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("Примечание"),
                                    QStringLiteral("№"), {}, {}}))
        return false;
    order_table_struct& line = order_table_[row];
    // Picking the entry whose id equals remove_notes_id clears every note on the line; any other
    // pick appends that note's name.
    if (notes.current_value(QStringLiteral("id")).toInt() == remove_notes_id)
        clear_line_notes(line);
    else
        add_line_note(line, notes.current_value(QStringLiteral("name")).toString());
    // The row count is unchanged, so marking the lines modified and emitting dataChanged is enough
    // to show the new note.
    was_modyfied_t_ = true;
    grid_.lines_recalculated();
    return true;
}

// Checks run in this order: the role, then the "can_change_note" right, then a selected row, then
// whether the line itself accepts a note.
bool SalesOrder::selected_line_takes_a_note()
{
    if (!notes_offered() || !check_front_right(QStringLiteral("can_change_note")))
        return false;
    if (selected_ < 0 || selected_ >= order_table_.size()) {
        show_message(QStringLiteral("Не выбрана позиция!"));
        return false;
    }
    // An empty refusal means the line may take a note; otherwise its text is shown as the reason.
    if (const QString refusal = line_note_refusal(order_table_.at(selected_)); !refusal.isEmpty()) {
        show_message(refusal);
        return false;
    }
    return true;
}

bool SalesOrder::note_line() { return selected_line_takes_a_note() && choose_row_note(selected_); }

bool SalesOrder::manual_note_line()
{
    if (!selected_line_takes_a_note())
        return false;
    const int row = selected_;
    // The typed text is trimmed before it is stored, so surrounding spaces and newlines are
    // dropped.
    set_manual_note(order_table_[row], ask_virtual_keyboard().trimmed());
    was_modyfied_t_ = true;
    grid_.lines_recalculated();
    return true;
}

void SalesOrder::set_order_note(const QString& note)
{
    // Setting the same note again neither marks the header modified nor emits header_changed.
    if (note == order_header_.note)
        return;
    order_header_.note = note;
    was_modyfied_h_ = true;
    emit header_changed();
}

// Returns an empty string when materials may be added, otherwise the first reason found, checked
// in order: selection, saved line, combo, not a service.
QString SalesOrder::materials_refusal() const
{
    if (selected_ < 0 || selected_ >= order_table_.size())
        return QStringLiteral("Не выбрана позиция!");
    const order_table_struct& line = order_table_.at(selected_);
    // What was sent to the kitchen or put aside is not written again, so it takes nothing more.
    if (line.status != 0 || line.temp != 0)
        return QStringLiteral("Позиция сохранена, установить примечание невозможно!");
    // A combo line is refused even though it passes the saved-line check.
    if (line.complex == 1)
        return QStringLiteral("Вы пытаетесь добавить материалы в комбо позицию...");
    if (line.isservice != 1)
        return QStringLiteral("Материалы можно добавить только в услугу...");
    return {};
}

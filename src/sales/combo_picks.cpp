/*
 * Loads a combo item's groups and choices and keeps the cashier's picks while the combo is put
 * together. load_combo_groups fills the groups from two queries; ComboPicks then holds them with
 * counters_, kept index for index with groups_, the picks and current_, the group the need, may
 * and chosen texts describe. tap_choice, remove_pick and pick_defaults change picks and counters
 * together, and complete, the refusal texts and the result methods read them back once the cashier
 * accepts.
 */
#include "sales/combo_picks.h"

#include "core/formats.h"
#include "core/money.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

// Returns the database error text, or an empty string on success, also when the item has no
// groups; groups is emptied on either failure, so no partial list is left.
QString load_combo_groups(const QSqlDatabase& db, int item_id, QList<combo_group>& groups)
{
    groups.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!exec_bound(q,
                    QStringLiteral("SELECT id,name,price,mincount,maxcount,defaultitem FROM s_combo_groups "
                                   "WHERE itemid=? ORDER BY id"),
                    {item_id}))
        return q.lastError().text();
    while (q.next()) {
        combo_group g;
        g.group_id = q.value(0).toInt();
        g.group_name = q.value(1).toString();
        g.price = q.value(2).toDouble();
        g.min_count = q.value(3).toInt();
        g.max_cont = q.value(4).toInt();
        g.default_item = q.value(5).toInt();
        groups << g;
    }
    if (groups.isEmpty())
        return {};
    // All choices in one statement: a combo of many groups opens as fast as one of a single group.
    // A choice whose item was deleted from the catalogue cannot be cooked or stored, so it is not offered.
    if (!exec_bound(q,
                    QStringLiteral("SELECT ci.id,si.id,si.name,ci.price,ci.printer,ci.idcombogroup "
                                   "FROM s_combo_items as ci JOIN s_items as si ON si.id=ci.itemid "
                                   "WHERE ci.idcombogroup IN (SELECT id FROM s_combo_groups WHERE itemid=?) "
                                   "ORDER BY ci.id"),
                    {item_id})) {
        groups.clear();
        return q.lastError().text();
    }
    // Each choice is appended to the group matching its idcombogroup; ORDER BY ci.id keeps choices
    // in id order inside each group.
    while (q.next()) {
        combo_choice c;
        c.default_id = q.value(0).toInt();
        c.item_id = q.value(1).toInt();
        c.item_name = q.value(2).toString();
        c.price = q.value(3).toDouble();
        c.printer = q.value(4).toInt();
        c.group_id = q.value(5).toInt();
        for (combo_group& g : groups)
            if (g.group_id == c.group_id)
                g.choices << c;
    }
    return {};
}

QString combo_not_set_up_text()
{
    return QStringLiteral("Данный комбо товар не настроен, настройте товары входящие в это комбо или снимите флаг "
                          "\"комбо-товар\".");
}

// counters_ gets one entry per group in the same order, which current_ and the indexes from
// group_index rely on.
ComboPicks::ComboPicks(QList<combo_group> groups, stop_list_check in_stop_list)
    : groups_(std::move(groups)), in_stop_list_(std::move(in_stop_list))
{
    for (const combo_group& g : groups_)
        counters_ << r_group_inf{g.group_id, 0};
}

void ComboPicks::set_current_group(int index)
{
    // Out-of-range indexes are ignored and the current group stays.
    if (index >= 0 && index < groups_.size())
        current_ = index;
}

QString ComboPicks::need_text() const
{
    return groups_.isEmpty() ? QString() : QStringLiteral("Необходимо: ") + QString::number(groups_.at(current_).min_count);
}

QString ComboPicks::may_text() const
{
    return groups_.isEmpty() ? QString() : QStringLiteral("Возможно: ") + QString::number(groups_.at(current_).max_cont);
}

QString ComboPicks::chosen_text() const
{
    return counters_.isEmpty() ? QString() : QStringLiteral("Выбрано: ") + QString::number(counters_.at(current_).count);
}

// Sums the line sums, so after set_quantity it follows the quantity, unlike result_price.
double ComboPicks::total() const
{
    double sum = 0;
    for (const complex_array& p : picks_)
        sum += p.sum;
    return sum;
}

QString ComboPicks::total_text() const { return QStringLiteral("Итого: ") + general_number(total()); }

int ComboPicks::group_index(int group_id) const
{
    for (int i = 0; i < groups_.size(); ++i)
        if (groups_.at(i).group_id == group_id)
            return i;
    return -1;
}

void ComboPicks::add_pick(const combo_group& group, const combo_choice& choice)
{
    complex_array pick;
    pick.item_id = choice.item_id;
    pick.item_name = choice.item_name;
    pick.prot_item_name = choice.item_name;
    pick.division_id = choice.printer;
    pick.count = 1;
    // Prices inside a combo are whole: the choice's own price plus its group's surcharge.
    pick.price = round_whole(choice.price) + round_whole(group.price);
    // count starts at 1, so sum equals price until set_quantity changes every pick.
    pick.sum = pick.price * pick.count;
    pick.group_id = group.group_id;
    picks_ << pick;
    ++counters_[group_index(group.group_id)].count;
}

void ComboPicks::pick_defaults()
{
    // A choice is preselected when its s_combo_items id equals the group's default_item; this path
    // skips the stop list and max_cont, and current_ returns to the first group afterwards.
    for (const combo_group& g : groups_)
        for (const combo_choice& c : g.choices)
            if (c.default_id == g.default_item)
                add_pick(g, c);
    current_ = 0;
}

QString ComboPicks::tap_choice(int choice_index)
{
    if (groups_.isEmpty())
        return {};
    const combo_group& group = groups_.at(current_);
    if (choice_index < 0 || choice_index >= group.choices.size())
        return {};
    const combo_choice& choice = group.choices.at(choice_index);
    // The stop list is checked before the limits, so a stopped item is refused even in a group
    // with room left.
    if (in_stop_list_ && in_stop_list_(choice.item_id))
        return QStringLiteral("\"") + choice.item_name + QStringLiteral("\" находится в стоп-листе!");
    const int count = counters_.at(current_).count;
    // Example: max_cont 3 with 2 picks adds a third; a group with max_cont 0 refuses every tap.
    if (count < group.max_cont) {
        add_pick(group, choice);
        return {};
    }
    if (group.max_cont == 1 && count >= 1) {
        // One pick allowed: the new choice takes the place of the old one.
        for (qsizetype i = picks_.size() - 1; i >= 0; --i)
            if (picks_.at(i).group_id == group.group_id) {
                picks_.removeAt(i);
                --counters_[current_].count;
                break;
            }
        add_pick(group, choice);
        return {};
    }
    return QStringLiteral("Нельзя выбрать товара больше чем доступное количество!");
}

int ComboPicks::remove_pick(int pick_index)
{
    if (pick_index < 0 || pick_index >= picks_.size())
        return picks_.isEmpty() ? -1 : std::min<int>(pick_index, int(picks_.size()) - 1);
    const int group = group_index(picks_.at(pick_index).group_id);
    if (group >= 0) {
        --counters_[group].count;
        // The removed pick's group becomes current, so the need, may and chosen texts then
        // describe where a replacement is needed.
        current_ = group;
    }
    picks_.removeAt(pick_index);
    // Example: with 3 picks, removing index 2 leaves 2 and returns 1; removing the only pick
    // returns -1.
    return picks_.isEmpty() ? -1 : std::min<int>(pick_index, int(picks_.size()) - 1);
}

void ComboPicks::set_pick_note(int pick_index, const QString& note)
{
    if (pick_index < 0 || pick_index >= picks_.size())
        return;
    complex_array& pick = picks_[pick_index];
    pick.note = note;
    // Rebuilt from prot_item_name each time, so a new note replaces the previous one instead of
    // nesting brackets.
    pick.item_name = note.isEmpty() ? pick.prot_item_name : pick.prot_item_name + QStringLiteral("(") + note + QStringLiteral(")");
}

bool ComboPicks::complete() const
{
    // A combo with no groups is always complete.
    for (int i = 0; i < groups_.size(); ++i)
        if (counters_.at(i).count < groups_.at(i).min_count)
            return false;
    return true;
}

QString ComboPicks::accept_refusal() const
{
    if (complete())
        return {};
    QString text = QStringLiteral("Не выбраны товары в группе(ах) на минимальное количество\r\n");
    // Each short group adds a CRLF-terminated line with its name, chosen count and minimum.
    for (int i = 0; i < groups_.size(); ++i)
        if (counters_.at(i).count < groups_.at(i).min_count)
            text += QStringLiteral("\"") + groups_.at(i).group_name + QStringLiteral("\"") + QStringLiteral(" : ")
                + QString::number(counters_.at(i).count) + QStringLiteral(" из ") + QString::number(groups_.at(i).min_count)
                + QStringLiteral("\r\n");
    return text;
}

QString ComboPicks::quantity_refusal() const
{
    return complete() ? QString() : QStringLiteral("В какой то из групп не выбрано товара на минимальное количество!");
}

void ComboPicks::set_quantity(int quantity)
{
    // Every pick gets the same count, so a quantity of 2 doubles each line sum and total().
    for (complex_array& p : picks_) {
        p.count = quantity;
        p.sum = p.price * p.count;
    }
}

complex_array_type ComboPicks::result_components() const
{
    complex_array_type out = picks_;
    for (complex_array& p : out) {
        // Only the first ';' in each name is removed, and only in the returned copy; the picks
        // keep their names.
        const qsizetype semicolon = p.item_name.indexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            p.item_name.remove(semicolon, 1);
    }
    return out;
}

double ComboPicks::result_price() const
{
    // Adds unit prices and ignores count, giving the price of one combo.
    double price = 0;
    for (const complex_array& p : picks_)
        price += p.price;
    return price;
}
